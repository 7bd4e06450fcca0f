// Child processes for the engine's tests.
#include "tests/support/child.h"

#include "tests/support/files.h"
#include "tests/support/launch.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// Starts programs with their standard input, and usually their output, on pipes, and follows them
// until they end. start_child fills a ChildProcess that read_line, stop_child and finish_child
// then share and update: read_line keeps surplus output in pending, and the two ending calls go
// through reap, which waits and closes the descriptors. holds_open and wait_until let a test wait
// for a state of the child instead of sleeping for a fixed time.
extern char** environ;

ChildProcess start_child(const std::vector<std::string>& argv, const char* stdout_file)
{
    ChildProcess child;
    int out[2] = {-1, -1}, in[2];
    if (!stdout_file && pipe2(out, O_CLOEXEC) != 0) return child;
    // O_CLOEXEC keeps the parent's pipe ends out of the new program. The copies made onto 0 and 1
    // by the dup2 actions lose that flag, so those two stay open in it.
    if (pipe2(in, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_file)
        posix_spawn_file_actions_addopen(&actions, 1, stdout_file, O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    else
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer. It takes args[0] as a path
    // and does not search PATH.
    args.push_back(nullptr);
    if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (!stdout_file) {
        // The parent must drop its copy of the write end, or read_line would never see the end of
        // the output after the child exits.
        close(out[1]);
        child.out = out[0];
    }
    close(in[0]);
    child.in = in[1];
    return child;
}

std::vector<std::string> as_unprivileged(const std::vector<std::string>& argv)
{
    if (geteuid() != 0) return argv;
    const char* setpriv = "/usr/bin/setpriv";
    // An empty result has to be checked before it goes to start_child, which would have no program
    // to start.
    if (access(setpriv, X_OK) != 0) return {};
    std::vector<std::string> all = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const std::string& a : argv)
        all.push_back(runnable_by_all(a));
    return all;
}

std::string read_line(ChildProcess* child, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Looks in pending before reading, since one read may bring several lines. After "a\nb\nc"
        // arrives, this call returns "a", the next returns "b" without reading, and "c" waits in
        // pending for its '\n'.
        size_t end = child->pending.find('\n');
        if (end != std::string::npos) {
            std::string line = child->pending.substr(0, end);
            child->pending.erase(0, end + 1);
            return line;
        }
        // Computed anew in each round, so output that trickles in without a '\n' can't stretch the
        // total wait beyond timeout_ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || child->out < 0) return "";
        pollfd p = {child->out, POLLIN, 0};
        if (poll(&p, 1, (int)left.count()) <= 0) return "";
        char buf[4096];
        ssize_t n = read(child->out, buf, sizeof buf);
        if (n <= 0) return "";
        child->pending.append(buf, n);
    }
}

static int reap(ChildProcess* child)
{
    int status = 0;
    if (child->pid > 0) waitpid(child->pid, &status, 0);
    // Resetting the pid and both descriptors makes a second call harmless: it neither waits for
    // nor signals a number that may since belong to another process. Without a pid the status
    // stays 0.
    child->pid = -1;
    if (child->out >= 0) close(child->out);
    if (child->in >= 0) close(child->in);
    child->out = child->in = -1;
    return status;
}

int stop_child(ChildProcess* child, int signal_number)
{
    if (child->pid > 0) kill(child->pid, signal_number);
    return reap(child);
}

int finish_child(ChildProcess* child)
{
    // Closed before the wait, because a child that reads its input to the end would otherwise not
    // exit and reap would block.
    if (child->in >= 0) close(child->in);
    child->in = -1;
    int status = reap(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool holds_open(pid_t pid, const std::string& path)
{
    std::error_code ec;
    // A process blocked in opening a FIFO has no descriptor for it yet, so the fd directory can't
    // show it. The name of the kernel function it sleeps in does.
    if (read_file("/proc/" + std::to_string(pid) + "/wchan") == "wait_for_partner") return true;
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code e2;
        if (std::filesystem::read_symlink(fd.path(), e2).string() == path) return true;
    }
    return false;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        // Asks once more after the deadline, so a condition that came true during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
