// Sleep, beep, the environment and system values, hard-error switch, process and thread end,
// and the errno mapping.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dos/dos_handlers.h"
#include "platform/dos/dos_private.h"

[[noreturn]] void dos_thread_exit_current();

static std::atomic<void (*)(ULONG, ULONG)> beep_handler{nullptr};
static std::atomic<void (*)(ULONG)> exit_handler{nullptr};

void dos_set_beep_handler(void (*handler)(ULONG freq, ULONG ms))
{
    beep_handler = handler;
}
void dos_set_exit_handler(void (*handler)(ULONG code))
{
    exit_handler = handler;
}

// Why the calling thread's last call failed, as the system words it.
static thread_local std::string last_reason;

void dos_set_reason(const std::string& reason)
{
    last_reason = reason;
}

// DosQueryLastReason: the text of the calling thread's last failure (see dos.h).
PCSZ DosQueryLastReason(void)
{
    return last_reason.c_str();
}

APIRET dos_rc_from_errno(int err)
{
    if (err) last_reason = strerror(err);
    switch (err) {
        case 0:
            return NO_ERROR;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINTR:
            return ERROR_INTERRUPT;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENOTCONN:
        case ESTALE:
        case ENOMEDIUM:
            return ERROR_NOT_READY;
        default:
            return ERROR_GEN_FAILURE;  // EIO and the rest
    }
}

ssize_t dos_write_nosigpipe(int fd, const void* buf, size_t len)
{
    sigset_t pipe_set, old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    sigset_t pending;
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE);
    ssize_t n;
    do {
        n = write(fd, buf, len);
    } while (n < 0 && errno == EINTR);
    int err = errno;
    sigpending(&pending);
    if (!was_pending && sigismember(&pending, SIGPIPE)) {
        // Take the SIGPIPE this write raised before the old mask comes back. The kernel
        // raises it also for a write cut short by a reader that went away.
        struct timespec zero = {0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return n;
}

// DosSleep: waits the time; a stopped thread's sleep ends at once with ERROR_INTERRUPT.
APIRET DosSleep(ULONG msec)
{
    DosThread& self = dos_thread_self();
    if (self.stop) return ERROR_INTERRUPT;
    if (msec == 0) {
        sched_yield();
        return NO_ERROR;
    }
    DosWaitScope scope(&self.sleep_m, &self.sleep_cv);
    std::unique_lock lk(self.sleep_m);
    bool stopped = self.sleep_cv.wait_for(lk, std::chrono::milliseconds(msec),
                                          [&] { return self.stop.load(); });
    return stopped ? ERROR_INTERRUPT : NO_ERROR;
}

// DosScanEnv: the process environment as it is now.
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue)
{
    if (!pszName || !ppszValue) return ERROR_INVALID_PARAMETER;
    const char* value = getenv(pszName);
    if (!value) return ERROR_ENVVAR_NOT_FOUND;
    *ppszValue = value;
    return NO_ERROR;
}

// DosQuerySysInfo: the one value the program asks for.
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf)
{
    if (iStart != QSV_NUMPROCESSORS || iLast != QSV_NUMPROCESSORS || !pBuf || cbBuf < sizeof(ULONG))
        return ERROR_INVALID_PARAMETER;
    *(ULONG*)pBuf = std::max(1u, std::thread::hardware_concurrency());
    return NO_ERROR;
}

// DosBeep: handed to the window system's handler; silent without one.
APIRET DosBeep(ULONG frequency, ULONG duration)
{
    if (auto h = beep_handler.load()) h(frequency, duration);
    return NO_ERROR;
}

// DosError: there are no hard-error pop-ups to switch.
APIRET DosError(ULONG /*error*/)
{
    return NO_ERROR;
}

static bool on_first_thread()
{
    return syscall(SYS_gettid) == getpid();
}

// DosExit: the first thread ends the process itself; a worker hands the end to the window
// thread when it has said it will carry it out.
void DosExit(ULONG action, ULONG result)
{
    if (on_first_thread()) exit((int)result);
    if (action == EXIT_THREAD) {
        if (dos_thread_self().ours) dos_thread_exit_current();
        pthread_exit(nullptr);
    }
    if (auto h = exit_handler.load()) {
        h(result);
        // The window thread ends the process; should it never come to that, end it here.
        std::this_thread::sleep_for(std::chrono::seconds(10));
    }
    fflush(nullptr);
    _exit((int)result);
}
