// Whole files: written under a temporary name beside their own and renamed, read from the
// start; standard output and input for "-".
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/dos_private.h"
#include "platform/store.h"
#include "platform/store/store_private.h"

namespace fs = std::filesystem;

// Turns a run of writes into a named file that appears complete or not at all, and reads files
// back in chunks. StoreCreate makes a temporary file in the target's directory, StoreWrite
// collects bytes that flush empties into it, and StoreClose syncs and renames it or removes it.
// The first error stays in `failed`, so later writes do nothing and the close discards the file.
// Both close calls free their handle, which must not be used afterwards.
struct StoreOut {
    int fd = -1;
    bool console = false;
    std::string name;  // the file's own name
    std::string temp;  // where its bytes go until the close
    std::vector<char> buffer;
    APIRET failed = NO_ERROR;
};

struct StoreIn {
    int fd = -1;
    bool console = false;
};

static APIRET rc_of(int err)
{
    return err == ENOSPC ? ERROR_GEN_FAILURE : dos_rc_from_errno(err);
}

static const size_t kBuffer = 256 * 1024;

APIRET StoreCreate(PCSZ name, HSTORE* phs)
{
    *phs = nullptr;
    if (!name || !name[0]) return ERROR_INVALID_NAME;
    auto out = new StoreOut;
    out->buffer.reserve(kBuffer);
    if (std::strcmp(name, "-") == 0) {
        out->fd = STDOUT_FILENO;
        out->console = true;
        *phs = out;
        return NO_ERROR;
    }
    // Made absolute so that a later change of the working directory cannot move the rename's
    // target. "out/a.json" in /work gives the temporary name /work/out/.a.json.XXXXXX: the same
    // directory, because rename cannot cross file systems.
    fs::path path = fs::absolute(fs::path(name));
    DosCreateFileDir(path.c_str());
    out->name = path.string();
    // Appended, not "." + name: GCC 12 warns of an overlap (-Wrestrict) that a prefix cannot make.
    std::string temp_name = ".";
    temp_name += path.filename().string();
    temp_name += ".XXXXXX";
    out->temp = (path.parent_path() / temp_name).string();
    int fd = mkostemp(out->temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // errno is read before the delete, which could change it.
        APIRET rc = rc_of(errno);
        delete out;
        return rc;
    }
    out->fd = fd;
    *phs = out;
    return NO_ERROR;
}

static APIRET flush(StoreOut* out)
{
    const char* at = out->buffer.data();
    size_t left = out->buffer.size();
    while (left > 0 && out->failed == NO_ERROR) {
        ssize_t n = dos_write_nosigpipe(out->fd, at, left);
        if (n < 0) {
            // An interrupted write took nothing, so it is tried again from the same place.
            if (errno == EINTR) continue;
            out->failed = rc_of(errno);
            break;
        }
        at += n;
        left -= (size_t)n;
    }
    // Emptied after a failure too: the unwritten bytes are dropped and `failed` alone tells of it.
    out->buffer.clear();
    return out->failed;
}

APIRET StoreWrite(HSTORE hs, const void* data, ULONG cb)
{
    if (!hs) return ERROR_INVALID_HANDLE;
    if (hs->failed) return hs->failed;
    const char* bytes = (const char*)data;
    while (cb > 0) {
        // Never 0, because a full buffer is flushed at the end of each round. 300 KiB into an
        // empty buffer writes 256 KiB and leaves 44 KiB waiting, whose write error shows only in a
        // later call.
        size_t room = kBuffer - hs->buffer.size();
        size_t n = cb < room ? cb : room;
        hs->buffer.insert(hs->buffer.end(), bytes, bytes + n);
        bytes += n;
        cb -= (ULONG)n;
        if (hs->buffer.size() == kBuffer && flush(hs)) return hs->failed;
    }
    return NO_ERROR;
}

// The rename is kept only once the directory's entry is on the disk too.
static void sync_directory(const std::string& name)
{
    int dir = open(fs::path(name).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

APIRET StoreClose(HSTORE hs, BOOL keep)
{
    if (!hs) return ERROR_INVALID_HANDLE;
    if (keep) flush(hs);
    APIRET rc = hs->failed;
    if (hs->console) {
        delete hs;
        return rc;
    }
    // The contents must be on the disk before the rename, or a crash could leave the name on a
    // file without its data.
    if (keep && rc == NO_ERROR && fsync(hs->fd) != 0) rc = rc_of(errno);
    // On Linux a close that ends with EINTR has still released the descriptor, so it is neither an
    // error nor tried again.
    if (close(hs->fd) != 0 && rc == NO_ERROR && errno != EINTR) rc = rc_of(errno);
    if (keep && rc == NO_ERROR) {
        if (rename(hs->temp.c_str(), hs->name.c_str()) != 0)
            rc = rc_of(errno);
        else
            sync_directory(hs->name);
    }
    // Also reached when the rename failed; whatever stood under the name before is then untouched.
    if (!keep || rc != NO_ERROR) unlink(hs->temp.c_str());
    delete hs;
    return rc;
}

APIRET StoreOpen(PCSZ name, HSTOREIN* phs)
{
    *phs = nullptr;
    if (!name || !name[0]) return ERROR_INVALID_NAME;
    auto in = new StoreIn;
    if (std::strcmp(name, "-") == 0) {
        in->fd = STDIN_FILENO;
        in->console = true;
        *phs = in;
        return NO_ERROR;
    }
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    // Opening a directory read-only succeeds, so only fstat can turn it away.
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        APIRET rc = fd < 0 ? rc_of(errno) : ERROR_ACCESS_DENIED;
        if (fd >= 0) close(fd);
        delete in;
        return rc;
    }
    in->fd = fd;
    *phs = in;
    return NO_ERROR;
}

APIRET StoreRead(HSTOREIN hs, void* data, ULONG cb, ULONG* got)
{
    *got = 0;
    if (!hs) return ERROR_INVALID_HANDLE;
    for (;;) {
        ssize_t n = read(hs->fd, data, cb);
        // May be fewer bytes than asked for, well before the end; only 0 means the end.
        if (n >= 0) {
            *got = (ULONG)n;
            return NO_ERROR;
        }
        if (errno != EINTR) return rc_of(errno);
    }
}

APIRET StoreInClose(HSTOREIN hs)
{
    if (!hs) return ERROR_INVALID_HANDLE;
    if (!hs->console) close(hs->fd);
    delete hs;
    return NO_ERROR;
}

APIRET store_write_bytes(HSTORE hs, const char* data, size_t cb)
{
    while (cb > 0) {
        // Pieces of at most 1 GiB, so that each count fits a ULONG: 2.5 GiB goes out as 1, 1 and
        // 0.5 GiB.
        ULONG n = cb > (1u << 30) ? (1u << 30) : (ULONG)cb;
        APIRET rc = StoreWrite(hs, data, n);
        if (rc) return rc;
        data += n;
        cb -= n;
    }
    return NO_ERROR;
}
