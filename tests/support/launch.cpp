// Starting the real program under faults, other users, private mount namespaces.
#include "tests/support/launch.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// A signal's number is added to 128: SIGKILL (9) gives 137, which a program exiting with 137 by
// itself would give too.
static int status_code(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void become(uid_t uid)
{
    // Groups and gid must go first: after setuid the process is no longer root and may not change
    // them.
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(125);
}

pid_t launch(const Launch& l, const std::string& err_file)
{
    // Both are made before the fork. The directory that runnable_by_all remembers must be
    // remembered in the parent; set in a child it would be lost, and each run would copy again.
    std::string program = program_of(l);
    std::vector<std::string> env_text = env_texts(l.env);
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The redirections are opened before become, so with our own rights: the other user needs no
    // access to these paths, only the open descriptors.
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int in = open(l.input.empty() ? "/dev/null" : l.input.c_str(), O_RDONLY);
    if (err < 0 || in < 0) _exit(126);
    if (!l.output.empty()) {
        int out = open(l.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) _exit(126);
        dup2(out, 1);
    }
    dup2(in, 0);
    dup2(err, 2);
    // 0 is a limit as well, under which no file can grow; only a negative value means none.
    if (l.file_size_limit >= 0) {
        signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: writes fail with EFBIG
        struct rlimit lim = {(rlim_t)l.file_size_limit, (rlim_t)l.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(126);
    }
    if (l.uid != (uid_t)-1) become(l.uid);
    // This comes after become, so the new user must be able to enter the directory.
    if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(126);
    exec_program(program, l.args, std::move(env_text));
}

Outcome run(const Launch& l, int timeout_ms, const std::string& err_file)
{
    std::string err = err_file;
    if (err.empty()) {
        char templ[] = "/tmp/karu3-rel-err-XXXXXX";
        // mkstemp makes the file only to claim a unique name; launch opens it again by that name
        // and truncates it.
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        err = templ;
    }
    pid_t pid = launch(l, err);
    Outcome o;
    o.exit_code = wait_child(pid, timeout_ms);
    if (o.exit_code == -1) {
        kill(pid, SIGKILL);
        // This wait blocks until the killed child is reaped, so no zombie stays and its standard
        // error is complete before it is read.
        waitpid(pid, nullptr, 0);
    }
    o.err = read_file(err);
    if (err_file.empty()) unlink(err.c_str());
    return o;
}

int wait_child(pid_t pid, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        // The child is asked before the clock, so one that has already ended gives its code even
        // with a timeout of 0. A code returned here means the child is reaped, and its pid must
        // not be waited for again.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status_code(status);
        if (r < 0 || std::chrono::steady_clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::vector<std::string> env_texts(const std::map<std::string, std::string>& env)
{
    std::vector<std::string> texts;
    for (const auto& [k, v] : env)
        texts.push_back(k + "=" + v);
    return texts;
}

void exec_program(const std::string& program, const std::vector<std::string>& args,
                  std::vector<std::string> env_text)
{
    // The pointers borrow from program, args and env_text, which live until execve replaces the
    // process. The path itself is argv[0], and PATH is not searched.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

int as_user(uid_t uid, const std::function<int()>& fn)
{
    // Text still buffered would be copied into the child and could be printed twice if fn flushes.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        become(uid);
        // _exit skips the atexit handlers; with exit, the child would remove the program directory
        // that the parent still uses. Only the low 8 bits of fn's result arrive: 256 reads as 0.
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status_code(status);
}

void give_to(const std::string& path, uid_t uid)
{
    std::error_code ec;
    if (lchown(path.c_str(), uid, uid) != 0) return;
    // Links are changed themselves and not followed, so nothing outside the tree changes its
    // owner.
    if (!fs::is_directory(fs::symlink_status(path, ec))) return;
    for (const auto& e : fs::recursive_directory_iterator(path, ec))
        if (lchown(e.path().c_str(), uid, uid) != 0) return;
}

std::string runnable_by_all(const std::string& program)
{
    static std::string dir;
    // The closing slash keeps a sibling out: with a build in /b/out, /b/out2/x does not match.
    std::string build = std::string(KARU3_BUILD_DIR) + "/";
    std::error_code ec;
    if (program.compare(0, build.size(), build) != 0 || !fs::is_regular_file(program, ec))
        return program;
    if (dir.empty()) {
        char templ[] = "/tmp/karu3-programs-XXXXXX";
        if (!mkdtemp(templ)) return program;
        dir = templ;
        // mkdtemp makes the directory 0700, which other users could not enter.
        chmod(templ, 0755);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dir, ec);
        });
    }
    std::string copy = dir + "/" + fs::path(program).filename().string();
    if (!fs::exists(copy, ec)) {
        fs::copy_file(program, copy, ec);
        chmod(copy.c_str(), 0755);
    }
    return copy;
}

std::string program_of(const Launch& l)
{
    std::string program = l.program.empty() ? std::string(KARU3_BUILD_DIR) + "/karu3" : l.program;
    return l.uid == (uid_t)-1 ? program : runnable_by_all(program);
}

bool can_change_user()
{
    return geteuid() == 0;
}

int in_mount_namespace(const std::function<int()>& fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0) _exit(77);
        // A new namespace can still share mount events with the old one; making every mount
        // private keeps fn's mounts from spreading back.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status_code(status);
}
