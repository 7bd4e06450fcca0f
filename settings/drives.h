// The drive table: figures of every drive C to Z, and the query that asks about a silent one.
#pragma once

#include <cstdint>

#include "platform/win.h"

// Figures of one drive. The sizes are 64-bit, so drives of 4 GiB and more do not wrap.
struct DriveInfo {
    uint64_t total_bytes;
    uint64_t free_bytes;
    ULONG fs_type;          // 3 local drive, 4 remote drive
    char fs_name[8];        // the file system's name, cut to 7 characters
    char volume_label[16];  // at most 11 characters
};

// Slot n stands for the drive 'A' + n; A and B are never filled.
struct DriveSlot {
    char letter[2];  // the letter and a NUL: the text of the drive's menu item
    ULONG ready;     // 1: listed after the last refresh (also when kept although silent)
    DriveInfo info;
    MENUITEM menu_item;  // the drive's item in the menu bar
};

// Written and read on the window thread only.
extern DriveSlot drive_table[26];

// Fills `info` for disk 1..26 (1 = A). A drive that does not answer asks the user, owned by
// `owner`, whether to leave it out from now on: Yes sets its No_Drive bit, stores it and gives
// 0; No keeps it listed with the figures the caller put in and gives 1.
LONG query_drive(ULONG disk, DriveInfo* info, HWND owner);
// Sets `ready` and `letter` of the slots C to Z from the drives there now; returns 0.
LONG refresh_drive_table(DriveSlot* table, HWND owner);
