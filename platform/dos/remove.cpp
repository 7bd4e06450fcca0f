// Removing a directory of a drive, to the trash or for good: always relative to open directory
// handles, never through a symbolic link, never into another file system.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_private.h"

namespace {

// The directory to remove, reached through handles: its parent open, its own name there.
struct Target {
    int parent = -1;
    uint64_t mount = 0;   // the mount the directory belongs to, 0 when the system does not say
    std::string name;     // host name in the parent
    std::string program;  // the path as the program gave it
    struct stat st = {};  // the directory, as fstatat saw it
    ~Target()
    {
        if (parent >= 0) close(parent);
    }
};

void copy_cut(char* to, size_t size, const std::string& from)
{
    size_t n = from.size() < size - 1 ? from.size() : size - 1;
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

void note_left(REMOVEREPORT* r, const std::string& path, int err, uint64_t alloc)
{
    r->cLeft += 1;
    r->cbLeft += alloc;
    if (r->rcFirst) return;
    r->rcFirst = err == EXDEV ? ERROR_NOT_SAME_DEVICE : dos_rc_from_errno(err);
    if (r->rcFirst == NO_ERROR) r->rcFirst = ERROR_GEN_FAILURE;
    copy_cut(r->achFirst, sizeof r->achFirst, path);
    copy_cut(r->achReason, sizeof r->achReason, strerror(err));
}

// The id of the mount that holds the entry, 0 when the system does not say. A bind mount of
// the same file system keeps the device, so the device alone does not show every mount point.
uint64_t mount_of(int at, const char* name)
{
    struct statx stx;
    if (statx(at, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) != 0) return 0;
    return (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : 0;
}

// The same directory as seen before, still on the drive's device.
bool same_directory(int fd, const struct stat& seen)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == seen.st_dev &&
           st.st_ino == seen.st_ino;
}

// Opens the parent of `path` (program form) component by component from the drive's
// directory, each on the drive's device, and looks at the entry itself without following it:
// a directory, or with `file` a regular file. The drive's root, "." and ".." components and
// paths of no drive are refused.
APIRET open_target(PCSZ path, Target* t, bool file = false)
{
    if (!path || !((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) ||
        path[1] != ':')
        return ERROR_INVALID_NAME;
    int index = (path[0] & ~0x20) - 'A';
    std::string dir;
    if (!dos_drive_dir(index, &dir)) return ERROR_INVALID_DRIVE;
    dev_t dev = 0;
    if (APIRET rc = dos_drive_root_dev(index, &dev)) return rc;
    std::vector<std::string> parts;
    for (const char* at = path + 2; *at;) {
        size_t len = std::strcspn(at, "\\/");
        if (len > 0) parts.push_back(dos_name_to_host(at, len));
        at += len;
        if (*at) ++at;
    }
    for (const std::string& p : parts)
        if (p == "." || p == "..") return ERROR_INVALID_NAME;
    if (parts.empty()) return ERROR_ACCESS_DENIED;  // the drive's root stays
    t->program = path;
    // The drive's own directory may be named through a link, as the drive table names it.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return dos_rc_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != dev) {
        close(fd);
        return ERROR_NOT_SAME_DEVICE;
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        close(fd);
        if (next < 0) return dos_rc_from_errno(err);
        fd = next;
        if (fstat(fd, &st) != 0 || st.st_dev != dev) {
            close(fd);
            return ERROR_NOT_SAME_DEVICE;
        }
    }
    t->parent = fd;
    t->name = parts.back();
    if (fstatat(fd, t->name.c_str(), &t->st, AT_SYMLINK_NOFOLLOW) != 0)
        return dos_rc_from_errno(errno);
    // A link or another kind of entry where the chosen one was is not what the user chose.
    if (file ? !S_ISREG(t->st.st_mode) : !S_ISDIR(t->st.st_mode)) return ERROR_PATH_NOT_FOUND;
    if (t->st.st_dev != dev) return ERROR_NOT_SAME_DEVICE;
    if (!file) t->mount = mount_of(fd, t->name.c_str());
    return NO_ERROR;
}

struct Frame {
    DIR* dir;
    std::string name;     // in its parent
    std::string program;  // its path in program form
};

// Removes everything below the open directory `fd` (taken over), depth first with a stack of
// open handles; what stays is noted in *r.
void remove_below(int fd, const Target& t, REMOVEREPORT* r)
{
    std::vector<Frame> stack;
    DIR* top_dir = fdopendir(fd);
    if (!top_dir) {
        note_left(r, t.program, errno, 0);
        close(fd);
        return;
    }
    stack.push_back({top_dir, t.name, t.program});
    while (!stack.empty()) {
        Frame& top = stack.back();
        int at = dirfd(top.dir);
        errno = 0;
        struct dirent* e = readdir(top.dir);
        if (!e) {
            if (errno) note_left(r, top.program, errno, 0);
            std::string name = top.name, program = top.program;
            closedir(top.dir);
            stack.pop_back();
            if (stack.empty()) break;
            if (unlinkat(dirfd(stack.back().dir), name.c_str(), AT_REMOVEDIR) != 0) {
                // A directory that is not empty stays for what stayed inside: that was noted.
                if (errno == ENOTEMPTY || errno == EEXIST)
                    r->cLeft += 1;
                else
                    note_left(r, program, errno, 0);
            }
            continue;
        }
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        std::string program = top.program + "\\" + dos_name_to_program(name, std::strlen(name));
        struct stat st;
        if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            note_left(r, program, errno, 0);
            continue;
        }
        uint64_t alloc = (uint64_t)st.st_blocks * 512;
        if (S_ISDIR(st.st_mode)) {
            // A mount point stays with all it holds: it belongs to another file system.
            if (st.st_dev != t.st.st_dev || (t.mount && mount_of(at, name) != t.mount)) {
                note_left(r, program, EXDEV, 0);
                continue;
            }
            int child = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                note_left(r, program, errno, alloc);
                continue;
            }
            DIR* d = same_directory(child, st) ? fdopendir(child) : nullptr;
            if (!d) {
                close(child);
                note_left(r, program, EXDEV, alloc);
                continue;
            }
            stack.push_back({d, name, program});
            continue;
        }
        if (unlinkat(at, name, 0) != 0) note_left(r, program, errno, alloc);
    }
}

void clear_report(REMOVEREPORT* r)
{
    std::memset(r, 0, sizeof *r);
}

// The real path of an open directory, for the trash's record only (never opened by it).
std::string real_path_of(int fd)
{
    char link[64], path[8192];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, (size_t)n) : std::string();
}

// Percent-escapes a path as the trash's Path key wants it; '/' and unreserved bytes stay.
std::string escaped_path(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Opens (making it 0700 when missing) the directory `name` below `at`: a real directory of
// ours, never a link; -1 otherwise.
int open_own_dir(int at, const char* name)
{
    mkdirat(at, name, 0700);
    int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != getuid())) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// The topmost directory above `fd` on the same device (the file system's top as seen here).
int top_of_file_system(int fd, dev_t dev)
{
    int cur = dup(fd);
    for (;;) {
        int up = openat(cur, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat a, b;
        if (up < 0) return cur;
        if (fstat(up, &a) != 0 || fstat(cur, &b) != 0 || a.st_dev != dev ||
            (a.st_ino == b.st_ino && a.st_dev == b.st_dev)) {
            close(up);
            return cur;
        }
        close(cur);
        cur = up;
    }
}

// A trash directory: files/ and info/ open, and how Path is written for it.
struct Trash {
    int files = -1;
    int info = -1;
    std::string prefix;  // stripped from the real path for Path ("" for the home trash)
    ~Trash()
    {
        if (files >= 0) close(files);
        if (info >= 0) close(info);
    }
};

// The home trash when it lies on the directory's file system, else .Trash-UID at the top of
// the directory's own file system.
APIRET open_trash(const Target& t, Trash* trash)
{
    std::string home;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        home = data;
    else if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        home = std::string(h) + "/.local/share";
    int base = -1;
    if (!home.empty()) {
        DosCreateFileDir((home + "/Trash/files/x").c_str());
        DosCreateFileDir((home + "/Trash/info/x").c_str());
        base = open((home + "/Trash").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (base >= 0 && (fstat(base, &st) != 0 || st.st_dev != t.st.st_dev)) {
            close(base);
            base = -1;
        }
    }
    if (base < 0) {
        int top = top_of_file_system(t.parent, t.st.st_dev);
        std::string uid = ".Trash-" + std::to_string(getuid());
        base = open_own_dir(top, uid.c_str());
        std::string top_path = real_path_of(top);
        close(top);
        if (base < 0) return dos_rc_from_errno(errno);
        trash->prefix = top_path == "/" ? "/" : top_path + "/";
    }
    trash->files = open_own_dir(base, "files");
    trash->info = open_own_dir(base, "info");
    int err = errno;
    close(base);
    if (trash->files < 0 || trash->info < 0) return dos_rc_from_errno(err);
    return NO_ERROR;
}

std::string deletion_date(void)
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

APIRET DosDeleteTree(PCSZ pszDir, REMOVEREPORT* pReport)
{
    clear_report(pReport);
    Target t;
    if (APIRET rc = open_target(pszDir, &t)) return rc;
    int fd = openat(t.parent, t.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return dos_rc_from_errno(errno);
    if (!same_directory(fd, t.st)) {
        close(fd);
        return ERROR_PATH_NOT_FOUND;
    }
    remove_below(fd, t, pReport);
    if (unlinkat(t.parent, t.name.c_str(), AT_REMOVEDIR) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST)
            pReport->cLeft += 1;
        else
            note_left(pReport, t.program, errno, 0);
    }
    return NO_ERROR;
}

namespace {

// Moves the target into the trash, its record written first.
APIRET trash_target(const Target& t, REMOVEREPORT* pReport)
{
    Trash trash;
    if (APIRET rc = open_trash(t, &trash)) return rc;
    std::string real = real_path_of(t.parent);
    real += real == "/" ? t.name : "/" + t.name;
    if (!trash.prefix.empty() && real.compare(0, trash.prefix.size(), trash.prefix) == 0)
        real.erase(0, trash.prefix.size());
    std::string record =
        "[Trash Info]\nPath=" + escaped_path(real) + "\nDeletionDate=" + deletion_date() + "\n";
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? t.name : t.name + "." + std::to_string(n);
        std::string info = name + ".trashinfo";
        int fd = openat(trash.info, info.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return dos_rc_from_errno(errno);
        bool written = write(fd, record.data(), record.size()) == (ssize_t)record.size();
        written = close(fd) == 0 && written;
        // The record is made first, so the trash never holds a thing it cannot give back.
        int moved = written ? renameat2(t.parent, t.name.c_str(), trash.files, name.c_str(),
                                        RENAME_NOREPLACE)
                            : -1;
        int err = written ? errno : EIO;
        if (moved == 0) return NO_ERROR;
        unlinkat(trash.info, info.c_str(), 0);
        if (err == EEXIST) continue;
        note_left(pReport, t.program, err, 0);
        return NO_ERROR;
    }
    return ERROR_DUPLICATE_NAME;
}

}  // namespace

APIRET DosTrashTree(PCSZ pszDir, REMOVEREPORT* pReport)
{
    clear_report(pReport);
    Target t;
    if (APIRET rc = open_target(pszDir, &t)) return rc;
    return trash_target(t, pReport);
}

APIRET DosDeleteFile(PCSZ pszFile)
{
    Target t;
    if (APIRET rc = open_target(pszFile, &t, true)) return rc;
    // Whatever stands there now goes, never what a link there points at.
    if (unlinkat(t.parent, t.name.c_str(), 0) != 0) return dos_rc_from_errno(errno);
    return NO_ERROR;
}

APIRET DosTrashFile(PCSZ pszFile)
{
    Target t;
    if (APIRET rc = open_target(pszFile, &t, true)) return rc;
    REMOVEREPORT report;
    clear_report(&report);
    APIRET rc = trash_target(t, &report);
    return rc != NO_ERROR ? rc : report.rcFirst;
}
