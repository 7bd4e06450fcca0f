// Hooks of the dos library for the other platform libraries and for tests; the program never
// includes this header.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/base.h"

// The window system carries out beeps on its own thread. Without a handler DosBeep is silent.
void dos_set_beep_handler(void (*handler)(ULONG freq, ULONG ms));
// DosExit(EXIT_PROCESS) from a thread other than the first calls this, so the window thread
// can end the process in order. Without a handler the process ends at once.
void dos_set_exit_handler(void (*handler)(ULONG code));

// A planted or foreign object is refused: one line on stderr naming it and the reason, once
// per object and reason in a process.
void dos_refused(const std::string& object, const std::string& reason);
// Why opening name (relative to dirfd) failed with err: what it is when that is the cause
// (a symlink, a FIFO, ...), else the system's text for err.
std::string dos_refusal_reason(int dirfd, const char* name, int err);
// The reason text for an object that belongs to another user.
std::string dos_owner_reason(uid_t uid);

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
// Clears every hook and frees what they block.
void dos_hooks_reset(void);
