// The one runner of programs as children: the real program by default, with its environment and
// working directory, and under faults: as another user, with a file size limit, paused and
// killed at chosen moments; files and directories of other users.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"

// Users that are not us. CI runs as root, so a child can become them with setuid.
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;

// How a run of the program is started.
struct Launch {
    std::string program;  // default: the karu3 binary of this build
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string cwd;
    std::string input;               // a file as its standard input; default /dev/null
    std::string output;              // a file made for its standard output; default ours
    uid_t uid = (uid_t)-1;           // -1: as we are; else uid and gid both
    long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1: none
};

struct Outcome {
    int exit_code = -1;  // 128 + signal when killed; -1 when it had to be stopped
    std::string err;     // its standard error
};

// Starts the run; its standard error goes to err_file.
pid_t launch(const Launch& l, const std::string& err_file);
// Runs it to the end (at most timeout_ms, then SIGKILL); its standard error is kept in
// err_file when one is given, else in a temporary file removed after.
Outcome run(const Launch& l, int timeout_ms = 20000, const std::string& err_file = "");
// Waits for the child at most timeout_ms: its exit code, 128 + signal, or -1 (still running).
int wait_child(pid_t pid, int timeout_ms);

// An environment as execve takes it: "NAME=value" texts.
std::vector<std::string> env_texts(const std::map<std::string, std::string>& env);
// In a forked child: becomes `program` with the arguments and exactly the environment given;
// ends the child with 127 when that fails.
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args,
                               std::vector<std::string> env_text);

// Runs fn in a forked child as uid (gid the same, no supplementary groups); its result is the
// child's exit code, 128 + signal when it died.
int as_user(uid_t uid, const std::function<int()>& fn);
// Gives path, and everything below it, to uid.
void give_to(const std::string& path, uid_t uid);
// Whether this process may become another user (root, as in CI).
bool can_change_user();
// In a forked child: becomes uid (gid the same, no supplementary groups); ends with 125
// when it cannot.
void become(uid_t uid);
// A program of the build that every user can run. The build may lie in a directory closed to
// others (a home of mode 0700), so a program there is copied once per process into a 0755
// directory under /tmp, removed when the process ends; other paths are given back as they are.
std::string runnable_by_all(const std::string& program);
// The program a run starts: l.program or the karu3 of this build, runnable by l.uid.
std::string program_of(const Launch& l);

// Runs fn in a forked child with a private mount namespace, so mounts made there vanish with
// it; returns fn's result, or 77 when the namespace cannot be had.
int in_mount_namespace(const std::function<int()>& fn);
