// The ptrace loop behind run_until: every thread stops at each system call's return.
#include "tests/support/tracer.h"

#include "tests/support/batch_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <vector>

static std::string fd_path(pid_t pid, long fd)
{
    if (fd < 0 || fd > 65535) return "";
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/%d/fd/%ld", (int)pid, fd);
    // readlink adds no terminating zero, so the text is built from the length it returns.
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return "";
    return std::string(target, (size_t)n);
}

// Forks a child that stops itself just before its exec, so the parent can set the trace options
// first. Of l, the input, output and file size limit are not used here, and standard output stays
// ours.
static pid_t start_stopped(const Launch& l)
{
    std::string program = program_of(l);
    std::vector<std::string> env_text = env_texts(l.env);
    pid_t pid = fork();
    if (pid != 0) return pid;
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    if (l.uid != (uid_t)-1) become(l.uid);
    if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(126);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(124);
    raise(SIGSTOP);
    exec_program(program, l.args, std::move(env_text));
}

Traced run_until(const Launch& l, const std::function<bool(const Syscall&)>& at_exit,
                 int timeout_ms)
{
    Traced t;
    pid_t pid = start_stopped(l);
    int status = 0;
    // The child ended before its stop: 124 when tracing was refused, 125 when it could not change
    // user, 126 when the working directory failed.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        t.traceable = false;
        t.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return t;
    }
    // TRACESYSGOOD sets 0x80 in the signal of system call stops, TRACECLONE brings new threads
    // under the trace, and EXITKILL ends the program if the test process dies.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::map<pid_t, __ptrace_syscall_info> entries;  // each thread's call in progress
    for (;;) {
        // This takes the status of any child of the test process, so the caller should have no
        // other child to wait for meanwhile.
        pid_t tid = waitpid(-1, &status, __WALL);
        if (tid < 0) break;
        if (tid == pid && (WIFEXITED(status) || WIFSIGNALED(status))) {
            if (!t.killed)
                t.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (!WIFSTOPPED(status)) continue;
        if (std::chrono::steady_clock::now() > until && !t.killed) {
            kill(pid, SIGKILL);
            t.exit_code = -1;
            continue;
        }
        int sig = WSTOPSIG(status);
        int deliver = 0;
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info = {};
            ptrace(PTRACE_GET_SYSCALL_INFO, tid, (void*)sizeof info, &info);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                entries[tid] = info;
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && !t.killed) {
                // The stop at return carries only the result; number and arguments come from the
                // same thread's entry, as calls of several threads interleave.
                const __ptrace_syscall_info& in = entries[tid];
                Syscall s;
                s.tid = tid;
                s.nr = (long)in.entry.nr;
                for (int i = 0; i < 6; i++)
                    s.args[i] = (unsigned long)in.entry.args[i];
                // This is the kernel's raw result: a failed call shows minus errno, such as -2 for
                // ENOENT, not -1.
                s.ret = (long)info.exit.rval;
                if (s.nr == SYS_write || s.nr == SYS_pwrite64 || s.nr == SYS_writev ||
                    s.nr == SYS_getdents64)
                    s.fd_path = fd_path(pid, (long)s.args[0]);
                if (at_exit(s)) {
                    // The call has already taken effect, so a write chosen here is in the file
                    // when the program dies.
                    kill(pid, SIGKILL);
                    t.killed = true;
                }
            }
        } else if ((status >> 16) == 0 && sig != SIGTRAP && sig != SIGSTOP) {
            // Only real signals are passed on. Clone events, the SIGTRAP after exec and the
            // SIGSTOP a new thread begins with come from tracing and are swallowed.
            deliver = sig;
        }
        ptrace(PTRACE_SYSCALL, tid, nullptr, (void*)(long)deliver);
    }
    // Collects what is left to reap without blocking.
    while (waitpid(-1, &status, __WALL | WNOHANG) > 0) {
    }
    return t;
}
