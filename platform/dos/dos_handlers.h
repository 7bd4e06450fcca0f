// What the dos library offers the other platform libraries: the handlers the window system
// sets, and the refusal lines. The program never includes this header.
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
// per object and reason in a process, in the user's language.
void dos_refused(const std::string& object, const std::string& reason);
// What a refused object is, in the user's language.
enum DosRefusal {
    REFUSED_SYMLINK,
    REFUSED_FIFO,
    REFUSED_SOCKET,
    REFUSED_DEVICE,
    REFUSED_FILE_NOT_DIR,
    REFUSED_NOT_FIFO,
    REFUSED_NOT_REGULAR,
    REFUSED_NOT_OUR_PROFILE,
};
std::string dos_refusal_text(DosRefusal why);
// Why opening name (relative to dirfd) failed with err: what it is when that is the cause
// (a symlink, a FIFO, ...), else the system's text for err.
std::string dos_refusal_reason(int dirfd, const char* name, int err);
// The reason text for an object that belongs to another user; `writable`: and others may
// write it.
std::string dos_owner_reason(uid_t uid, bool writable = false);
