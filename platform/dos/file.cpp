// Report and log targets: regular files opened for appending, the console, NUL, and the
// spooler fed on its standard input; DosWrite and DosClose for every stream.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <unordered_map>

#include "platform/dos/dos_handlers.h"
#include "platform/dos/dos_private.h"

extern char** environ;

static std::mutex streams_m;
// Never destroyed: a thread may still write while the process ends.
static auto& streams = *new std::unordered_map<HFILE, std::shared_ptr<DosStream>>;
static std::atomic<uint64_t> next_seq{1};

HFILE dos_stream_add(std::shared_ptr<DosStream> stream)
{
    HFILE h = dos_make_handle(DOS_KIND_STREAM, next_seq++);
    std::lock_guard lk(streams_m);
    streams[h] = std::move(stream);
    return h;
}

std::shared_ptr<DosStream> dos_stream_get(HFILE h)
{
    std::lock_guard lk(streams_m);
    auto it = streams.find(h);
    return it == streams.end() ? nullptr : it->second;
}

// Writes all of buf; 0 or the errno.
static int write_all(int fd, const char* buf, size_t len)
{
    while (len > 0) {
        ssize_t n = dos_write_nosigpipe(fd, buf, len);
        if (n < 0) return errno;
        buf += n;
        len -= (size_t)n;
    }
    return 0;
}

static APIRET write_rc(int err)
{
    APIRET rc = dos_rc_from_errno(err);
    return err == ENOSPC ? ERROR_GEN_FAILURE : rc;
}

// A regular file, or the console (a copy of standard output).
struct FileStream : DosStream {
    int fd;
    explicit FileStream(int f) : fd(f) {}
    APIRET write(const void* buf, ULONG len, ULONG* written) override
    {
        if (fd < 0) return ERROR_INVALID_HANDLE;
        int err = write_all(fd, (const char*)buf, len);
        if (written) *written = err ? 0 : len;
        return err ? write_rc(err) : NO_ERROR;
    }
    APIRET close() override
    {
        int r = ::close(fd);
        fd = -1;
        return r < 0 && errno != EINTR ? write_rc(errno) : NO_ERROR;
    }
};

struct NulStream : DosStream {
    APIRET write(const void*, ULONG len, ULONG* written) override
    {
        if (written) *written = len;
        return NO_ERROR;
    }
    APIRET close() override { return NO_ERROR; }
};

// The spooler: lp with the report on its standard input; closing waits for its verdict.
struct SpoolStream : DosStream {
    int fd;
    pid_t pid;
    bool failed = false;
    SpoolStream(int f, pid_t p) : fd(f), pid(p) {}
    APIRET write(const void* buf, ULONG len, ULONG* written) override
    {
        if (fd < 0) return ERROR_INVALID_HANDLE;
        int err = write_all(fd, (const char*)buf, len);
        if (written) *written = err ? 0 : len;
        if (err) failed = true;
        return err ? write_rc(err) : NO_ERROR;
    }
    APIRET close() override
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || failed) {
            if (!failed)
                dos_set_reason(
                    dos_text({"der Spooler lp ist gescheitert", "the spooler lp failed"}));
            return ERROR_GEN_FAILURE;
        }
        return NO_ERROR;
    }
};

static bool device_is(PCSZ name, const char* dev)
{
    size_t n = strlen(dev);
    if (strncasecmp(name, dev, n) != 0) return false;
    return name[n] == 0 || (name[n] == ':' && name[n + 1] == 0);
}

static APIRET open_spooler(HFILE* phf)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) < 0) return dos_rc_from_errno(errno);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[0], 0);
    // lp tells its request id on standard output; the report's own output stays clean.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    char arg0[] = "lp";
    char* argv[] = {arg0, nullptr};
    pid_t pid;
    int err = posix_spawnp(&pid, "lp", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(p[0]);
    if (err) {
        close(p[1]);
        APIRET rc = dos_rc_from_errno(err);
        if (err == ENOENT)
            dos_set_reason(dos_text({"kein Spooler lp gefunden", "no spooler lp found"}));
        return err == ENOENT ? ERROR_FILE_NOT_FOUND : rc;
    }
    *phf = dos_stream_add(std::make_shared<SpoolStream>(p[1], pid));
    return NO_ERROR;
}

// DosOpenAppend: a report or log target (see dos.h); anything but a regular file is refused.
APIRET DosOpenAppend(PCSZ pszName, HFILE* phf)
{
    dos_set_reason("");
    if (!pszName || !*pszName || !phf) {
        dos_set_reason(dos_text({"kein Name", "no name"}));
        return ERROR_INVALID_PARAMETER;
    }
    if (device_is(pszName, "NUL")) {
        *phf = dos_stream_add(std::make_shared<NulStream>());
        return NO_ERROR;
    }
    if (device_is(pszName, "CON")) {
        int fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return dos_rc_from_errno(errno);
        *phf = dos_stream_add(std::make_shared<FileStream>(fd));
        return NO_ERROR;
    }
    if (device_is(pszName, "PRN") || device_is(pszName, "LPT1") || device_is(pszName, "LPT2") ||
        device_is(pszName, "LPT3"))
        return open_spooler(phf);

    std::string path = pszName;
    if (path.size() >= 2 && path[1] == ':') {
        int drive;
        if (APIRET rc = dos_host_path(pszName, &path, &drive)) return rc;
    }
    // O_NONBLOCK: opening a FIFO must not wait for its reader.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0600);
    if (fd < 0) {
        int err = errno;
        if (err == ELOOP || err == ENXIO || err == EISDIR) {
            dos_refused(path, dos_refusal_reason(AT_FDCWD, path.c_str(), err));
            return ERROR_ACCESS_DENIED;
        }
        return dos_rc_from_errno(err);
    }
    // Someone else's file, even one we may write, was planted for us: a report or log in it
    // would be read by its owner.
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        if (known)
            dos_refused(path, !S_ISREG(st.st_mode) ? dos_refusal_text(REFUSED_NOT_REGULAR)
                                                   : dos_owner_reason(st.st_uid));
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    *phf = dos_stream_add(std::make_shared<FileStream>(fd));
    return NO_ERROR;
}

// DosWrite: the whole buffer to a file, device or the pipe.
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, ULONG* pcbActual)
{
    if (pcbActual) *pcbActual = 0;
    if (!pBuffer && cbWrite) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<DosStream> s = dos_stream_get(hFile);
    if (!s) return ERROR_INVALID_HANDLE;
    std::lock_guard lk(s->m);
    return s->write(pBuffer, cbWrite, pcbActual);
}

// DosClose: closes a file, device or pipe; the spooler's failure is returned here.
APIRET DosClose(HFILE hFile)
{
    std::shared_ptr<DosStream> s;
    {
        std::lock_guard lk(streams_m);
        auto it = streams.find(hFile);
        if (it == streams.end()) return ERROR_INVALID_HANDLE;
        s = it->second;
        streams.erase(it);
    }
    std::lock_guard lk(s->m);
    return s->close();
}
