// Names: the per-user directory of named objects, program paths <-> Linux paths, U+F05C.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/dos/dos_handlers.h"
#include "platform/dos/dos_private.h"

// A backslash inside a Linux name reaches the program as U+F05C, so it never splits a path.
static const char kBackslashMark[] = "\xEF\x81\x9C";

std::string dos_name_to_program(const char* name, size_t len)
{
    // Most names hold no backslash; they are copied whole, short ones without a heap block.
    if (!memchr(name, '\\', len)) return std::string(name, len);
    std::string out;
    // Each backslash grows from one byte to three, so the 8 spare bytes cover four of them before
    // the string must reallocate.
    out.reserve(len + 8);
    for (size_t i = 0; i < len; i++) {
        if (name[i] == '\\')
            out.append(kBackslashMark, 3);
        else
            out.push_back(name[i]);
    }
    return out;
}

std::string dos_name_to_host(const char* name, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; i++) {
        // The length test comes first, so memcmp stays within len; a mark cut short at the end is
        // copied byte by byte.
        if (i + 3 <= len && memcmp(name + i, kBackslashMark, 3) == 0) {
            out.push_back('\\');
            // The loop's own i++ steps over the third byte of the mark.
            i += 2;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::string dos_current_dir()
{
    // With a null buffer the C library allocates one of the needed size, which is freed below. An
    // empty result tells the caller that the directory could not be found.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return std::string();
    std::string s(cwd);
    free(cwd);
    return s;
}

// Works on the text alone: "//a//b/" becomes "/a/b" and "/" stays as it is, while "." and ".." are
// kept and no link is resolved.
std::string dos_tidy_path(const std::string& p)
{
    std::string out;
    out.reserve(p.size());
    for (char c : p) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

static bool is_program_form(PCSZ name)
{
    // An empty name fails on its first byte, so name[1] is read only when there is a byte before
    // it.
    return ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
           name[1] == ':';
}

// Takes a Linux path, absolute or relative to the current directory, or a program path with a
// drive letter. *host is written only on success. drive may be null; it receives -1 for a Linux
// path and otherwise the index, 0 for A.
APIRET dos_host_path(PCSZ name, std::string* host, int* drive)
{
    if (!name || !host) return ERROR_INVALID_PARAMETER;
    if (!is_program_form(name)) {
        if (drive) *drive = -1;
        if (!*name) return ERROR_PATH_NOT_FOUND;
        std::string p = name;
        if (p[0] != '/') {
            std::string cwd = dos_current_dir();
            if (cwd.empty()) return ERROR_PATH_NOT_FOUND;
            p = cwd + "/" + p;
        }
        *host = dos_tidy_path(p);
        return NO_ERROR;
    }
    // Clearing bit 0x20 makes a letter upper case: 'c' (0x63) becomes 'C' (0x43), index 2. This
    // holds only for letters, which is_program_form has ensured.
    int index = (name[0] & ~0x20) - 'A';
    std::string dir;
    if (!dos_drive_dir(index, &dir)) return ERROR_INVALID_DRIVE;
    if (drive) *drive = index;
    // Below the drive, '\' (and '/') separate components; U+F05C is a backslash of a name.
    // One pass: this runs for every directory a scan enters.
    const char* src = name + 2;
    const char* end = src + strlen(src);
    std::string p = std::move(dir);
    p.reserve(p.size() + (size_t)(end - src) + 1);
    // Separators are only noted and written when a component follows, so with the drive at "/x"
    // the path "C:\a\\b\" gives "/x/a/b". Starting with true makes "C:a" mean the same as "C:\a".
    bool sep = true;  // a separator is due before the next component
    while (src < end) {
        if (*src == '\\' || *src == '/') {
            sep = true;
            src++;
            continue;
        }
        if (sep) {
            if (p.size() != 1) p.push_back('/');  // the drive's directory is "/" or has none
            sep = false;
        }
        // Whole runs up to the next separator or possible mark.
        const char* run = src;
        while (run < end && *run != '\\' && *run != '/' && *run != '\xEF')
            run++;
        p.append(src, run);
        src = run;
        if (src < end && *src == '\xEF') {
            // 0xEF also begins other UTF-8 characters. Then it is copied alone and the next run
            // takes the bytes after it.
            bool mark = end - src >= 3 && src[1] == '\x81' && src[2] == '\x9C';
            p.push_back(mark ? '\\' : *src);
            src += mark ? 3 : 1;
        }
    }
    *host = std::move(p);
    return NO_ERROR;
}

static APIRET copy_out(const std::string& s, PSZ buf, ULONG cb)
{
    if (!buf) return ERROR_INVALID_PARAMETER;
    // The closing null counts: five bytes of text need cb of at least 6. On overflow the buffer is
    // left untouched.
    if (s.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
    memcpy(buf, s.c_str(), s.size() + 1);
    return NO_ERROR;
}

// DosQueryHostName: the absolute Linux name of a program-form or Linux path.
APIRET DosQueryHostName(PCSZ pszName, PSZ pszHost, ULONG cbHost)
{
    std::string host;
    int drive;
    APIRET rc = dos_host_path(pszName, &host, &drive);
    if (rc) return rc;
    return copy_out(host, pszHost, cbHost);
}

// dos_host_tail_to_program: repeated slashes make no empty components.
std::string dos_host_tail_to_program(const std::string& host, size_t from)
{
    // Each component brings its own leading backslash: "/a//b/" from 0 gives "\a\b", and a tail of
    // nothing but slashes gives an empty string.
    std::string out;
    size_t i = from;
    while (i < host.size()) {
        while (i < host.size() && host[i] == '/')
            i++;
        size_t j = host.find('/', i);
        if (j == std::string::npos) j = host.size();
        if (j > i) {
            out.push_back('\\');
            out += dos_name_to_program(host.data() + i, j - i);
        }
        i = j;
    }
    return out;
}

// DosQueryProgramName: the program-form path of a Linux path, on the longest-matching drive.
APIRET DosQueryProgramName(PCSZ pszHost, PSZ pszName, ULONG cbName)
{
    if (!pszHost || !*pszHost) return ERROR_INVALID_PARAMETER;
    std::string host;
    int drive;
    APIRET rc = dos_host_path(pszHost, &host, &drive);
    if (rc) return rc;
    // A program path is not translated back: "c:\x" returns as "C:\x", the rest exactly as given.
    // The dos_host_path call above has already refused a letter without a drive.
    if (is_program_form(pszHost))
        return copy_out(std::string(1, (char)(pszHost[0] & ~0x20)) + ":" + (pszHost + 2), pszName,
                        cbName);
    size_t dir_len = 0;
    int index = dos_drive_of_host(host, &dir_len);
    if (index < 0) return ERROR_PATH_NOT_FOUND;
    std::string out{(char)('A' + index), ':'};
    out += dos_host_tail_to_program(host, dir_len);
    return copy_out(out, pszName, cbName);
}

// ---- Refusals -------------------------------------------------------------------------------

// One line per object and reason: the log is opened for every trace line, and a planted log
// must not flood stderr.
void dos_refused(const std::string& object, const std::string& reason)
{
    static std::mutex& m = *new std::mutex;
    static std::set<std::string>& told = *new std::set<std::string>;
    // Set before the check for repeats, so the thread's last reason is right even when nothing is
    // printed.
    dos_set_reason(reason);
    std::lock_guard<std::mutex> lock(m);
    // The newline keeps the pairs apart: "a" with "bc" and "ab" with "c" would otherwise give the
    // same key.
    if (!told.insert(object + '\n' + reason).second) return;
    fprintf(stderr, dos_text({"%s: %s: abgelehnt: %s\n", "%s: %s: refused: %s\n"}),
            program_invocation_short_name, object.c_str(), reason.c_str());
}

// By DosRefusal.
static const DosText refusal_texts[] = {
    {"ist ein symbolischer Link", "is a symbolic link"},
    {"ist ein FIFO", "is a FIFO"},
    {"ist ein Socket", "is a socket"},
    {"ist ein Gerät", "is a device"},
    {"ist eine Datei, kein Verzeichnis", "is a file, not a directory"},
    {"ist kein FIFO", "is not a FIFO"},
    {"ist keine gewöhnliche Datei", "is not a regular file"},
    {"ist kein Profil von uns", "is no profile of ours"},
};

std::string dos_refusal_text(DosRefusal why)
{
    // The enum value is the index, so the table's order must follow DosRefusal.
    return dos_text(refusal_texts[why]);
}

// Looks at the entry itself after a call has failed, because the errno alone does not tell a FIFO
// from a socket. err is passed in since fstatat may overwrite errno; its system text is the answer
// when the kind of entry explains nothing.
std::string dos_refusal_reason(int dirfd, const char* name, int err)
{
    struct stat st;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return dos_refusal_text(REFUSED_SYMLINK);
        if (S_ISFIFO(st.st_mode)) return dos_refusal_text(REFUSED_FIFO);
        if (S_ISSOCK(st.st_mode)) return dos_refusal_text(REFUSED_SOCKET);
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return dos_refusal_text(REFUSED_DEVICE);
        // A regular file is the reason only where a directory was wanted; for other errors, such
        // as EACCES, the system's text says more.
        if (err == ENOTDIR && S_ISREG(st.st_mode)) return dos_refusal_text(REFUSED_FILE_NOT_DIR);
    }
    return strerror(err);
}

std::string dos_owner_reason(uid_t uid, bool writable)
{
    std::string user = std::to_string(uid);
    if (DosQueryLanguage() == LANGUAGE_ENGLISH)
        return "belongs to user " + user + ", not to us" +
               (writable ? ", and others may write it" : "");
    return "gehört Benutzer " + user + ", nicht uns" +
           (writable ? ", und andere dürfen sie schreiben" : "");
}

// ---- The per-user directory of named objects ------------------------------------------------

// Opens (creating it 0700) a directory that must be ours and no symlink; path names it in a
// refusal.
static int open_private_dir(int parent, const char* name, const std::string& path)
{
    // EEXIST is the usual case after the first run; whatever stands there is judged by the open
    // and the owner check below.
    if (mkdirat(parent, name, 0700) < 0 && errno != EEXIST) {
        dos_refused(path, dos_refusal_reason(parent, name, errno));
        return -1;
    }
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Finding and printing the reason may change errno, which the caller is to see as openat
        // left it.
        int err = errno;
        dos_refused(path, dos_refusal_reason(parent, name, err));
        errno = err;
        return -1;
    }
    // Owner and mode are read from the open descriptor, so they belong to the directory that is
    // used even if the name is replaced meanwhile.
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    if (!known || st.st_uid != geteuid()) {
        if (known) dos_refused(path, dos_owner_reason(st.st_uid));
        close(fd);
        // Set after close, which may change errno itself.
        errno = EACCES;
        return -1;
    }
    // An existing directory of mode 0755 gives 0755 & 077 = 055, so group and others lose their
    // access here.
    if ((st.st_mode & 077) != 0) fchmod(fd, 0700);
    return fd;
}

static int open_object_root(std::string* root)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string base, leaf;
    // A relative value is ignored, as it would move the objects with the current directory. Under
    // /tmp, which all users share, the user id in the leaf keeps their directories apart.
    if (runtime && runtime[0] == '/') {
        base = runtime;
        leaf = "karu3";
    } else {
        base = "/tmp";
        leaf = "karu3-" + std::to_string(geteuid());
    }
    *root = base + "/" + leaf;
    int bfd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (bfd < 0) {
        dos_refused(base, dos_refusal_reason(AT_FDCWD, base.c_str(), errno));
        return -1;
    }
    // Only the leaf must belong to us; the base may be another user's, as /tmp is.
    int fd = open_private_dir(bfd, leaf.c_str(), *root);
    int err = errno;
    close(bfd);
    errno = err;
    return fd;
}

static bool valid_component(const std::string& c)
{
    // "." and ".." would lead to a directory other than the one the name spells out. The limit of
    // 200 counts bytes.
    if (c.empty() || c == "." || c == ".." || c.size() > 200) return false;
    // Unsigned, so the bytes of UTF-8 characters from 0x80 up pass; as negative chars they would
    // count as below 0x20.
    for (unsigned char ch : c)
        if (ch < 0x20 || ch == 0x7F) return false;
    return true;
}

// Splits an object name, creates and opens its directories, and hands back the last one with the
// leaf still to be opened in it. For "\sem\a\b" with prefix "SEM" the directories are SEM and A
// below the root and the leaf is "B". On success the caller owns *dirfd and must close it; on
// failure no output is written.
APIRET dos_object_open_dir(PCSZ name, const char* prefix, int* dirfd, std::string* leaf,
                           std::string* dir_path)
{
    if (!name) return ERROR_INVALID_NAME;
    // Names are case-insensitive: kept in upper case.
    std::vector<std::string> comps;
    std::string comp;
    for (const char* p = name;; p++) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!comp.empty()) comps.push_back(comp);
            comp.clear();
            if (!*p) break;
        } else {
            char c = *p;
            // Only ASCII letters are folded, whatever the locale. The prefix is compared with the
            // folded name, so it must be given in upper case.
            if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
            comp.push_back(c);
        }
    }
    if (comps.size() < 2 || comps[0] != prefix) return ERROR_INVALID_NAME;
    // All components are checked before the root is opened, so a bad name creates no directory.
    for (const auto& c : comps)
        if (!valid_component(c)) return ERROR_INVALID_NAME;
    std::string path;
    int fd = open_object_root(&path);
    if (fd < 0) return ERROR_ACCESS_DENIED;
    // Stops before the leaf, which is neither created nor checked here. Each step opens relative
    // to the directory just checked and then closes it, so one descriptor remains at the end.
    for (size_t i = 0; i + 1 < comps.size(); i++) {
        path += "/" + comps[i];
        int next = open_private_dir(fd, comps[i].c_str(), path);
        close(fd);
        if (next < 0) return ERROR_ACCESS_DENIED;
        fd = next;
    }
    *dirfd = fd;
    *leaf = comps.back();
    if (dir_path) *dir_path = path;
    return NO_ERROR;
}
