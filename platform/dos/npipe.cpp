// The outbound trace pipe: a FIFO in the object directory that any reader may open at any
// time; one process holds the name, and writes never raise SIGPIPE or split a line.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos_handlers.h"
#include "platform/dos/dos_private.h"

struct DosPipe : DosStream {
    int dirfd = -1;   // the directory that holds the FIFO
    int lockfd = -1;  // "<name>.lock", locked while we hold the name
    int wfd = -1;     // write end while a reader is there
    std::string leaf;
    bool nowait = true;

    ~DosPipe() override { close(); }

    // A reader opened the FIFO (or waits in its open): connect. m held.
    APIRET connect()
    {
        if (wfd >= 0) return NO_ERROR;
        int fd = openat(dirfd, leaf.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return errno == ENXIO ? ERROR_PIPE_NOT_CONNECTED : dos_rc_from_errno(errno);
        struct stat st;
        if (fstat(fd, &st) < 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) {
            ::close(fd);
            return ERROR_ACCESS_DENIED;
        }
        wfd = fd;
        return NO_ERROR;
    }

    void disconnect()
    {
        if (wfd >= 0) ::close(wfd);
        wfd = -1;
    }

    APIRET write(const void* buf, ULONG len, ULONG* written) override
    {
        if (dirfd < 0) return ERROR_INVALID_HANDLE;
        if (APIRET rc = connect()) return rc;
        if (len > PIPE_BUF) {
            // Above PIPE_BUF the kernel may split a write: only write what fits whole.
            int unread = 0, size = fcntl(wfd, F_GETPIPE_SZ);
            ioctl(wfd, FIONREAD, &unread);
            if (size > 0 && (ULONG)(size - unread) < len) {
                fcntl(wfd, F_SETPIPE_SZ, unread + (int)len);
                size = fcntl(wfd, F_GETPIPE_SZ);
            }
            if (size < 0 || (ULONG)(size - unread) < len) return ERROR_DISCARDED;
        }
        const char* p = (const char*)buf;
        ULONG left = len;
        while (left > 0) {
            ssize_t n = dos_write_nosigpipe(wfd, p, left);
            if (n < 0) {
                if (errno == EPIPE) {
                    disconnect();
                    return ERROR_BROKEN_PIPE;
                }
                if (errno == EAGAIN && left == len) return ERROR_DISCARDED;  // full: not taken
                if (errno == EAGAIN) continue;  // the rest fits: the reader only frees room
                return dos_rc_from_errno(errno);
            }
            p += n;
            left -= (ULONG)n;
        }
        if (written) *written = len;
        return NO_ERROR;
    }

    APIRET close() override
    {
        disconnect();
        if (lockfd >= 0) ::close(lockfd);
        if (dirfd >= 0) ::close(dirfd);
        lockfd = dirfd = -1;
        return NO_ERROR;
    }
};

// DosCreateNPipe: takes the name and makes the FIFO; only outbound byte pipes are served.
APIRET DosCreateNPipe(PCSZ pszName, HPIPE* pHpipe, ULONG openmode, ULONG pipemode,
                      ULONG /*cbOutbuf*/, ULONG /*cbInbuf*/, ULONG /*msec*/)
{
    if (!pHpipe) return ERROR_INVALID_PARAMETER;
    if ((openmode & 0x3) != NP_ACCESS_OUTBOUND) return ERROR_INVALID_PARAMETER;
    auto p = std::make_shared<DosPipe>();
    p->nowait = (pipemode & NP_NOWAIT) != 0;
    std::string dir;
    if (APIRET rc = dos_object_open_dir(pszName, "PIPE", &p->dirfd, &p->leaf, &dir)) return rc;
    // Object names are upper case, so the lower-case lock name is never one of them.
    std::string lock = p->leaf + ".lock";
    p->lockfd = openat(p->dirfd, lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (p->lockfd < 0 && errno == ELOOP)
        dos_refused(dir + "/" + lock, dos_refusal_reason(p->dirfd, lock.c_str(), errno));
    if (p->lockfd < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : dos_rc_from_errno(errno);
    if (flock(p->lockfd, LOCK_EX | LOCK_NB) < 0)
        return errno == EWOULDBLOCK ? ERROR_PIPE_BUSY : dos_rc_from_errno(errno);
    if (mkfifoat(p->dirfd, p->leaf.c_str(), 0600) < 0 && errno != EEXIST)
        return dos_rc_from_errno(errno);
    struct stat st;
    if (fstatat(p->dirfd, p->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) < 0)
        return ERROR_ACCESS_DENIED;
    if (!S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) {
        dos_refused(
            dir + "/" + p->leaf,
            S_ISFIFO(st.st_mode)
                ? dos_owner_reason(st.st_uid)
                : dos_refusal_text(S_ISLNK(st.st_mode) ? REFUSED_SYMLINK : REFUSED_NOT_FIFO));
        return ERROR_ACCESS_DENIED;
    }
    *pHpipe = dos_stream_add(p);
    return NO_ERROR;
}

static std::shared_ptr<DosPipe> pipe_of(HPIPE h)
{
    return std::dynamic_pointer_cast<DosPipe>(dos_stream_get(h));
}

// DosConnectNPipe: without waiting, fails while no reader has the FIFO open; the pipe stays
// ready for a reader that comes later. In waiting mode it waits for one (or a stop).
APIRET DosConnectNPipe(HPIPE hpipe)
{
    std::shared_ptr<DosPipe> p = pipe_of(hpipe);
    if (!p) return ERROR_INVALID_HANDLE;
    for (;;) {
        APIRET rc;
        bool nowait;
        {
            std::lock_guard lk(p->m);
            rc = p->connect();
            nowait = p->nowait;
        }
        if (rc != ERROR_PIPE_NOT_CONNECTED || nowait) return rc;
        if (DosSleep(20) == ERROR_INTERRUPT) return ERROR_INTERRUPT;
    }
}

// DosDisConnectNPipe: lets the reader go; the next write connects to a new one.
APIRET DosDisConnectNPipe(HPIPE hpipe)
{
    std::shared_ptr<DosPipe> p = pipe_of(hpipe);
    if (!p) return ERROR_INVALID_HANDLE;
    std::lock_guard lk(p->m);
    p->disconnect();
    return NO_ERROR;
}
