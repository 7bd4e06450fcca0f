// The measured tree's figures as the rest of the program sees them, and the measuring thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base.h"

// One line of figures handed out by liefere_Ausgabedaten: entry 0 is the directory itself,
// entries 1..n-1 its subdirectories in directory order. The chart fills the text fields.
struct DirEntry {
    std::string name;  // full path in the program's form, "C:\usr\share"
    uint64_t own_alloc;
    uint64_t own_bytes;
    uint64_t tree_alloc;
    uint64_t tree_bytes;
    LONG name_width;
    char size_text[16];
    char percent_text[16];
    LONG size_width;
    LONG percent_width;
    uint64_t own_files;
    uint64_t tree_files;
};

// Fills *array with a new DirEntry[count] (free it with delete[]) and returns the count;
// 0 and no array when the path is not in the last completed scan.
LONG liefere_Ausgabedaten(const char* path, LONG* count, DirEntry** array);

// The measuring thread; started by init_thread with &thread_args.
void messen(void* args);
