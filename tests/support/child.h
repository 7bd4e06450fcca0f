// Child processes for the engine's tests: start a program, read its lines, kill it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"

#include <sys/types.h>

struct ChildProcess {
    pid_t pid = -1;
    int out = -1;         // read end of the child's standard output
    int in = -1;          // write end of the child's standard input
    std::string pending;  // read but not yet handed out
};

// Starts argv[0] with the arguments; stdout_file, when given, receives its standard output
// instead of a pipe. The child's stdin is a pipe; closing it tells a host to end.
ChildProcess start_child(const std::vector<std::string>& argv, const char* stdout_file = nullptr);
// The next line of the child's output without its '\n', or "" after timeout_ms or its end.
std::string read_line(ChildProcess* child, int timeout_ms = 5000);
// argv run as an unprivileged user: through setpriv as uid/gid 65534 when we are root, the
// programs of the build in it copied where that user can run them (runnable_by_all); as it is
// otherwise (we are unprivileged then). Empty when root has no setpriv to drop to.
std::vector<std::string> as_unprivileged(const std::vector<std::string>& argv);
// Sends a signal and waits for the child; returns its wait status.
int stop_child(ChildProcess* child, int signal_number);
// Closes its stdin and waits; returns the exit code (or 128 + signal).
int finish_child(ChildProcess* child);
// Whether the process holds a file descriptor open on `path`, or waits in the open of a FIFO
// (which ends as soon as a writer comes).
bool holds_open(pid_t pid, const std::string& path);
// Polls `done` every 5 ms for at most timeout_ms; returns its last value.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);
