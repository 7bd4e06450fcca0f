// The drive table and the per-drive query with its not-ready question.
#include "settings/drives.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "settings/profile.h"
#include "shell/globals.h"
#include "shell/trace.h"

DriveSlot drive_table[26];

static void copy_text(char* dest, size_t cb, const char* src, size_t max_len)
{
    // Reads at most max_len bytes, so src may lack a NUL, and leaves room for one in dest; cb must
    // be at least 1. A label of 11 characters fits its 16 bytes whole.
    size_t len = strnlen(src, max_len < cb - 1 ? max_len : cb - 1);
    std::memcpy(dest, src, len);
    dest[len] = 0;
}

LONG query_drive(ULONG disk, DriveInfo* info, HWND owner)
{
    char letter = (char)('A' + disk - 1);
    FSALLOCATE fsa;
    if (DosQueryFSInfo(disk, FSIL_ALLOC, &fsa, sizeof fsa) == NO_ERROR) {
        // The cast makes both products 64-bit: 4096-byte units times 2,000,000 give 8,192,000,000,
        // more than a ULONG holds.
        uint64_t unit = (uint64_t)fsa.cbSector * fsa.cSectorUnit;
        info->total_bytes = unit * fsa.cUnit;
        info->free_bytes = unit * fsa.cUnitAvail;
        FSINFO fsi;
        // Label and file system are extras: when a query fails, the caller's values stay and the
        // drive still counts as ready.
        if (DosQueryFSInfo(disk, FSIL_VOLSER, &fsi, sizeof fsi) == NO_ERROR) {
            copy_text(info->volume_label, sizeof info->volume_label, fsi.szVolLabel, 11);
            char device[3] = {letter, ':', 0};
            FSQBUFFER2 attach;
            ULONG cb = sizeof attach;
            if (DosQueryFSAttach(device, 0, FSAIL_QUERYNAME, &attach, &cb) == NO_ERROR) {
                info->fs_type = attach.iType;
                copy_text(info->fs_name, sizeof info->fs_name, attach.szFSDName, 7);
            }
        }
        return 1;
    }

    char caption[256];
    std::snprintf(caption, sizeof caption, str_not_ready, letter);
    // Nobody answers the question in a batch run: the drive is kept as after No, and one line
    // says so.
    if (auto_print) {
        tracef("query_drive", "drives", __LINE__, "%s: %s - kept\n", caption, str_no_more);
        std::fprintf(stderr, "%s: %s\n", version_text, caption);
        return 1;
    }
    if (WinMessageBox(HWND_DESKTOP, owner, str_no_more, caption, 0, MB_YESNO | MB_INFORMATION) ==
        MBID_YES) {
        // Disks count from 1 and bits from 0: C is disk 3 and sets bit 2, the bit
        // refresh_drive_table tests.
        ULONG excluded = No_Drive | (1u << (disk - 1));
        No_Drive = excluded;
        write_ini("Global", "No_Drive", &excluded, sizeof excluded);
        return 0;
    }
    WinMessageBox(HWND_DESKTOP, owner, str_again, caption, 0, MB_OK | MB_INFORMATION);
    return 1;
}

LONG refresh_drive_table(DriveSlot* table, HWND owner)
{
    // With the system's hard-error popups off, a drive without a medium comes back as an error and
    // query_drive asks its own question. Every path from here must reach the enabling call below.
    DosError(FERR_DISABLEHARDERR);
    ULONG current = 0, map = 0;
    DosQueryCurrentDisk(&current, &map);
    for (int n = 2; n < 26; ++n) {
        DriveSlot& slot = table[n];
        // Cleared first, so a drive that is gone or excluded drops out. The info stays: a silent
        // drive that is kept shows its earlier figures.
        slot.ready = 0;
        if (!(map & (1u << n)) || (No_Drive & (1u << n))) continue;
        if (query_drive((ULONG)n + 1, &slot.info, owner) == 1) {
            slot.letter[0] = (char)('A' + n);
            slot.letter[1] = 0;
            slot.ready = 1;
        }
    }
    DosError(FERR_ENABLEHARDERR);
    return 0;
}
