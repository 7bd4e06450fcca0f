// Event semaphores: posted until reset inside the process; a named one is a FIFO that its
// holder keeps open and locked, so other processes of the user post it by writing a byte.
#include <errno.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <unordered_map>

#include "platform/dos/dos_handlers.h"
#include "platform/dos/dos_private.h"

struct EventSem {
    std::mutex m;
    std::condition_variable cv;
    bool posted = false;
    ULONG post_count = 0;
    bool closed = false;
    int opens = 1;        // handles given out in this process; guarded by table_m
    std::string name;     // upper-case object name; empty for a private semaphore
    int fd = -1;          // held: the FIFO, read and write, locked; remote: write end only
    bool remote = false;  // opened by name while another process holds it: post only
    int dirfd = -1;       // remote: the directory of the FIFO, to reopen it
    std::string dir;      // remote: that directory's path, for refusals
    std::string leaf;
    ~EventSem()
    {
        if (fd >= 0) close(fd);
        if (dirfd >= 0) close(dirfd);
    }
};

static std::mutex table_m;
// Never destroyed: the reader thread may still look here while the process ends.
static auto& table = *new std::unordered_map<HEV, std::shared_ptr<EventSem>>;
// Names held by this process. A forked child inherits the table but not the holding: an
// entry counts only in the process that made it.
struct HeldName {
    HEV h;
    pid_t pid;
};
static auto& by_name = *new std::unordered_map<std::string, HeldName>;
static std::atomic<uint64_t> next_seq{1};

static std::shared_ptr<EventSem> lookup(HEV h)
{
    std::lock_guard lk(table_m);
    auto it = table.find(h);
    return it == table.end() ? nullptr : it->second;
}

// One thread for the whole process turns bytes written to held FIFOs into posts.
static std::mutex reader_m;
static int reader_epfd = -1;
static pid_t reader_pid = 0;

static void reader_loop(int epfd)
{
    epoll_event ev[16];
    for (;;) {
        int n = epoll_wait(epfd, ev, 16, -1);
        if (n < 0 && errno != EINTR) return;
        for (int i = 0; i < n; i++) {
            std::shared_ptr<EventSem> s = lookup((HEV)ev[i].data.u64);
            if (!s) continue;
            std::lock_guard lk(s->m);
            if (s->fd < 0) continue;
            char buf[256];
            bool any = false;
            while (read(s->fd, buf, sizeof buf) > 0)
                any = true;
            if (!any) continue;
            s->posted = true;
            if (s->post_count < 0xFFFF) s->post_count++;
            s->cv.notify_all();
        }
    }
}

static int reader_fd()
{
    std::lock_guard lk(reader_m);
    // A forked child has no reader thread of its own yet.
    if (reader_epfd < 0 || reader_pid != getpid()) {
        int epfd = epoll_create1(EPOLL_CLOEXEC);
        if (epfd < 0) return -1;
        try {
            std::thread(reader_loop, epfd).detach();
        } catch (...) {
            close(epfd);
            return -1;
        }
        reader_epfd = epfd;
        reader_pid = getpid();
    }
    return reader_epfd;
}

static HEV add(const std::shared_ptr<EventSem>& s)
{
    HEV h = dos_make_handle(DOS_KIND_SEM, next_seq++);
    std::lock_guard lk(table_m);
    table[h] = s;
    if (!s->name.empty() && !s->remote) by_name[s->name] = {h, getpid()};
    return h;
}

// Whether fd is a FIFO of ours; a refusal names path and why.
static bool ours_fifo(int fd, const std::string& path)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISFIFO(st.st_mode)) {
        dos_refused(path, dos_refusal_text(REFUSED_NOT_FIFO));
        return false;
    }
    if (st.st_uid != geteuid()) {
        dos_refused(path, dos_owner_reason(st.st_uid));
        return false;
    }
    return true;
}

// Takes the name: a FIFO that we keep open for reading and locked until we close it.
static APIRET hold_name(PCSZ name, EventSem* s)
{
    int dirfd;
    std::string leaf, dir;
    if (APIRET rc = dos_object_open_dir(name, "SEM32", &dirfd, &leaf, &dir)) return rc;
    std::string path = dir + "/" + leaf;
    APIRET rc = NO_ERROR;
    int fd = -1;
    for (int attempt = 0; attempt < 3; attempt++) {
        if (mkfifoat(dirfd, leaf.c_str(), 0600) < 0 && errno != EEXIST) {
            rc = dos_rc_from_errno(errno);
            break;
        }
        fd = openat(dirfd, leaf.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP) dos_refused(path, dos_refusal_reason(dirfd, leaf.c_str(), errno));
            rc = errno == ELOOP ? ERROR_ACCESS_DENIED : dos_rc_from_errno(errno);
            break;
        }
        if (!ours_fifo(fd, path)) {
            rc = ERROR_ACCESS_DENIED;
            break;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) < 0) {
            rc = errno == EWOULDBLOCK ? ERROR_DUPLICATE_NAME : dos_rc_from_errno(errno);
            break;
        }
        // The lock counts only while the name still leads to the locked FIFO.
        struct stat held, now;
        if (fstat(fd, &held) == 0 && fstatat(dirfd, leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
            rc = NO_ERROR;
            break;
        }
        close(fd);
        fd = -1;
        rc = ERROR_DUPLICATE_NAME;
    }
    close(dirfd);
    if (rc) {
        if (fd >= 0) close(fd);
        return rc;
    }
    // Bytes written while nobody held the name are no posts.
    char buf[256];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    s->fd = fd;
    return NO_ERROR;
}

static std::string upper_name(PCSZ name)
{
    std::string n;
    for (const char* p = name; *p; p++) {
        char c = *p == '/' ? '\\' : *p;
        n.push_back(c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c);
    }
    return n;
}

// DosCreateEventSem: a private semaphore, or one under a name no living process holds.
APIRET DosCreateEventSem(PCSZ pszName, HEV* phev, ULONG /*flAttr*/, BOOL fState)
{
    if (!phev) return ERROR_INVALID_PARAMETER;
    auto s = std::make_shared<EventSem>();
    s->posted = fState != FALSE;
    s->post_count = s->posted ? 1 : 0;
    if (pszName && *pszName) {
        s->name = upper_name(pszName);
        if (APIRET rc = hold_name(pszName, s.get())) return rc;
    }
    HEV h = add(s);
    if (s->fd >= 0) {
        int epfd = reader_fd();
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = (uint64_t)h;
        if (epfd < 0 || epoll_ctl(epfd, EPOLL_CTL_ADD, s->fd, &ev) < 0) {
            DosCloseEventSem(h);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    *phev = h;
    return NO_ERROR;
}

// Opens the write end of a FIFO that someone holds; 0, or the return code.
static APIRET open_remote(int dirfd, const std::string& dir, const std::string& leaf, int* out)
{
    int fd = openat(dirfd, leaf.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        dos_refused(dir + "/" + leaf, dos_refusal_reason(dirfd, leaf.c_str(), errno));
    if (fd < 0) return ERROR_SEM_NOT_FOUND;  // no FIFO, or nobody reading it (ENXIO)
    if (!ours_fifo(fd, dir + "/" + leaf)) {
        close(fd);
        return ERROR_SEM_NOT_FOUND;
    }
    *out = fd;
    return NO_ERROR;
}

// DosOpenEventSem: a name held in this process gives its handle; one held by another process
// of the user gives a handle that posts it.
APIRET DosOpenEventSem(PCSZ pszName, HEV* phev)
{
    if (!pszName || !phev) return ERROR_INVALID_PARAMETER;
    std::string name = upper_name(pszName);
    {
        std::lock_guard lk(table_m);
        auto it = by_name.find(name);
        if (it != by_name.end() && it->second.pid == getpid()) {
            table[it->second.h]->opens++;
            *phev = it->second.h;
            return NO_ERROR;
        }
    }
    auto s = std::make_shared<EventSem>();
    s->name = name;
    s->remote = true;
    if (APIRET rc = dos_object_open_dir(pszName, "SEM32", &s->dirfd, &s->leaf, &s->dir))
        return rc == ERROR_INVALID_NAME ? rc : ERROR_SEM_NOT_FOUND;
    if (APIRET rc = open_remote(s->dirfd, s->dir, s->leaf, &s->fd)) return rc;
    *phev = add(s);
    return NO_ERROR;
}

// DosCloseEventSem: the last close of a held name frees it for other processes.
APIRET DosCloseEventSem(HEV hev)
{
    std::shared_ptr<EventSem> s;
    {
        std::lock_guard lk(table_m);
        auto it = table.find(hev);
        if (it == table.end()) return ERROR_INVALID_HANDLE;
        s = it->second;
        if (--s->opens > 0) return NO_ERROR;
        table.erase(it);
        if (!s->name.empty() && !s->remote) by_name.erase(s->name);
    }
    if (s->fd >= 0 && !s->remote) {
        std::lock_guard lk(reader_m);
        if (reader_epfd >= 0 && reader_pid == getpid())
            epoll_ctl(reader_epfd, EPOLL_CTL_DEL, s->fd, nullptr);
    }
    {
        std::lock_guard lk(s->m);
        s->closed = true;
        s->cv.notify_all();
        if (s->fd >= 0) {
            close(s->fd);
            s->fd = -1;
        }
    }
    return NO_ERROR;
}

// DosPostEventSem: posted until the next reset; a post while posted only counts.
APIRET DosPostEventSem(HEV hev)
{
    std::shared_ptr<EventSem> s = lookup(hev);
    if (!s) return ERROR_INVALID_HANDLE;
    if (s->remote) {
        std::lock_guard lk(s->m);
        for (int attempt = 0; attempt < 2; attempt++) {
            if (s->fd < 0 && open_remote(s->dirfd, s->dir, s->leaf, &s->fd))
                return ERROR_SEM_NOT_FOUND;
            char one = 1;
            if (dos_write_nosigpipe(s->fd, &one, 1) == 1 || errno == EAGAIN)
                return NO_ERROR;  // a full FIFO holds posts enough
            close(s->fd);
            s->fd = -1;  // the holder has gone; a new one may hold the name now
        }
        return ERROR_SEM_NOT_FOUND;
    }
    std::lock_guard lk(s->m);
    bool was = s->posted;
    s->posted = true;
    if (s->post_count < 0xFFFF) s->post_count++;
    s->cv.notify_all();
    return was ? ERROR_ALREADY_POSTED : NO_ERROR;
}

// DosWaitEventSem: waits until posted, the time is up, or the thread is stopped.
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout)
{
    std::shared_ptr<EventSem> s = lookup(hev);
    if (!s || s->remote) return ERROR_INVALID_HANDLE;
    if (dos_thread_stopped()) return ERROR_INTERRUPT;
    DosWaitScope scope(&s->m, &s->cv);
    std::unique_lock lk(s->m);
    auto ready = [&] { return s->posted || s->closed || dos_thread_stopped(); };
    if (ulTimeout == SEM_INDEFINITE_WAIT)
        s->cv.wait(lk, ready);
    else if (!s->cv.wait_for(lk, std::chrono::milliseconds(ulTimeout), ready))
        return ERROR_TIMEOUT;
    if (dos_thread_stopped()) return ERROR_INTERRUPT;
    if (s->closed) return ERROR_INVALID_HANDLE;
    return NO_ERROR;
}

// A wait registers its semaphore before it looks at the flag: registered and not posted, the
// thread is in the wait or about to block in it. Locks in the waker's order: thread, then sem.
bool dos_event_waits_unposted(TID tid, HEV hev)
{
    std::shared_ptr<EventSem> s = lookup(hev);
    std::shared_ptr<DosThread> t = dos_thread_find(tid);
    if (!s || !t) return false;
    std::lock_guard tl(t->m);
    if (t->wait_cv != &s->cv) return false;
    std::lock_guard sl(s->m);
    return !s->posted;
}

// DosResetEventSem: gives the posts since the last reset; 300 when it was not posted.
APIRET DosResetEventSem(HEV hev, ULONG* pulPostCt)
{
    std::shared_ptr<EventSem> s = lookup(hev);
    if (!s || s->remote) return ERROR_INVALID_HANDLE;
    std::lock_guard lk(s->m);
    if (pulPostCt) *pulPostCt = s->post_count;
    if (!s->posted) return ERROR_ALREADY_RESET;
    s->posted = false;
    s->post_count = 0;
    return NO_ERROR;
}
