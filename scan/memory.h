// Memory running out while a tree is built: the run ends in order with code 1.
#pragma once

#include "platform/base.h"

// Held by a thread while it builds a tree: memory running out then ends the process in order
// with code 1, as a failed child block does. While any thread holds one, a thread beside the
// scan that finds no memory gets the reserve and the scan ends the run.
struct TreeBuilding {
    TreeBuilding();
    ~TreeBuilding();
};

// Ends the run for want of memory: the trace, a line on stderr, exit 1 from the window thread.
// Returns ERROR_NOT_ENOUGH_MEMORY only in theory.
APIRET out_of_memory(void);

// True once memory has run out anywhere during the scan; the scan goes no further then.
bool memory_gone(void);
