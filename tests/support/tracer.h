// Runs the real program under ptrace and kills it with SIGKILL at a chosen system call, so a
// kill lands inside a write or a scan every time instead of by luck.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/launch.h"

// One system call of the traced program, seen when it returns.
struct Syscall {
    pid_t tid;
    long nr;  // SYS_write, SYS_getdents64, ...
    unsigned long args[6];
    long ret;
    std::string fd_path;  // what args[0] names as a descriptor ("" when it is none)
};

struct Traced {
    bool killed = false;  // the predicate fired and the program died by our SIGKILL
    int exit_code = -1;   // otherwise: how it ended (128 + signal), -1 when it hung
    bool traceable = true;
};

// Starts l under ptrace (all threads), calls at_exit for every completed system call and
// kills the whole program the first time it returns true. Gives up after timeout_ms.
Traced run_until(const Launch& l, const std::function<bool(const Syscall&)>& at_exit,
                 int timeout_ms = 30000);
