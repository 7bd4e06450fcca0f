// Running the real program under faults: as another user, with a file size limit, paused and
// killed at chosen moments; files and directories of other users.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Users that are not us. CI runs as root, so a child can become them with setuid.
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;

// How a run of the program is started.
struct Launch {
    std::string program;  // default: the karu3 binary of this build
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string cwd;
    uid_t uid = (uid_t)-1;           // -1: as we are; else uid and gid both
    long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1: none
};

struct Outcome {
    int exit_code = -1;  // 128 + signal when killed; -1 when it had to be stopped
    std::string err;     // its standard error
};

// Starts the run; its standard error goes to err_file, its standard input is /dev/null.
pid_t launch(const Launch& l, const std::string& err_file);
// Runs it to the end (at most timeout_ms, then SIGKILL).
Outcome run(const Launch& l, int timeout_ms = 20000);

// Runs fn in a forked child as uid (gid the same, no supplementary groups); its result is the
// child's exit code, 128 + signal when it died.
int as_user(uid_t uid, const std::function<int()>& fn);
// Gives path, and everything below it, to uid.
void give_to(const std::string& path, uid_t uid);
// Whether this process may become another user (root, as in CI).
bool can_change_user();

// Runs fn in a forked child with a private mount namespace, so mounts made there vanish with
// it; returns fn's result, or 77 when the namespace cannot be had.
int in_mount_namespace(const std::function<int()>& fn);

// The bytes of a file, "<missing>" when it cannot be read.
std::string bytes_of(const std::string& path);
// Writes a file whole (mode 0600); false when it could not.
bool write_text(const std::string& path, const std::string& text);
