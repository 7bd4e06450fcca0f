// The three named event semaphores of this instance.
#pragma once

#include "platform/base.h"

// Creates sem_torte, sem_messen and sem_pfad_gefunden under the first instance number 00..03
// whose drawing name is free, and sets instance_number. Returns 0, else the failing code
// (285 when four instances run).
APIRET init_semaphore(void);
