// The dos library's test kit (karu3_dos_kit, linked only by tests and fuzz targets): fault
// injection into directory searches, file-system queries and the drive table; what a thread
// waits for.
#pragma once

#include "platform/base.h"

// Fault injection for tests. A directory or entry matches when its last name component (the
// Linux bytes) equals the given name; a null name clears that hook.
//
// DosFindNext in a matching directory fails with the return code of errno `err` once `after`
// entries have been handed out by the search, and at every later call.
void dos_hook_findnext_fail(const char* dir_name, ULONG after, int err);
// DosFindFirst of a matching directory blocks until the hook is cleared, like a call stuck in
// the kernel: DosKillThread does not free it.
void dos_hook_findfirst_block(const char* dir_name);
// How many DosFindFirst calls are blocked by the hook above right now.
ULONG dos_hook_findfirst_blocked(void);
// fstatat of a directory entry with this name fails with errno `err`.
void dos_hook_fstatat_fail(const char* entry_name, int err);
// The file-system query of a drive ('C'..'Z') hangs while `hang` is TRUE, as on a dead network
// mount; clearing it lets the hung query finish.
void dos_hook_drive_hang(char letter, BOOL hang);
// Drives are read from this file instead of /proc/self/mountinfo (null: the real one again).
void dos_hook_mountinfo_file(const char* path);
// Whether thread `tid` waits on the event semaphore `hev`, which is not posted: it does
// nothing until someone posts it.
BOOL dos_hook_thread_waits(TID tid, HEV hev);
// Clears every hook and frees what they block.
void dos_hooks_reset(void);
