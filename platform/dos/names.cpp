// Names: the per-user directory of named objects, program paths <-> Linux paths, U+F05C.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos/dos_private.h"

// A backslash inside a Linux name reaches the program as U+F05C, so it never splits a path.
static const char kBackslashMark[] = "\xEF\x81\x9C";

std::string dos_name_to_program(const char* name, size_t len)
{
    std::string out;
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
        if (i + 3 <= len && memcmp(name + i, kBackslashMark, 3) == 0) {
            out.push_back('\\');
            i += 2;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::string dos_current_dir()
{
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return std::string();
    std::string s(cwd);
    free(cwd);
    return s;
}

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
    return ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
           name[1] == ':';
}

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
    int index = (name[0] & ~0x20) - 'A';
    std::string dir;
    if (!dos_drive_dir(index, &dir)) return ERROR_INVALID_DRIVE;
    if (drive) *drive = index;
    // Below the drive, '\' (and '/') separate components; U+F05C is a backslash of a name.
    // One pass: this runs for every directory a scan enters.
    const char* src = name + 2;
    size_t n = strlen(src);
    std::string p;
    p.reserve(dir.size() + n + 1);
    p = dir;
    bool sep = true;  // a separator is due before the next component
    for (size_t i = 0; i < n; i++) {
        char c = src[i];
        if (c == '\\' || c == '/') {
            sep = true;
            continue;
        }
        if (sep) {
            if (p.size() != 1) p.push_back('/');  // the drive's directory is "/" or has none
            sep = false;
        }
        if (c == '\xEF' && i + 2 < n && src[i + 1] == '\x81' && src[i + 2] == '\x9C') {
            p.push_back('\\');
            i += 2;
        } else {
            p.push_back(c);
        }
    }
    *host = p;
    return NO_ERROR;
}

static APIRET copy_out(const std::string& s, PSZ buf, ULONG cb)
{
    if (!buf) return ERROR_INVALID_PARAMETER;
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

// ---- The per-user directory of named objects ------------------------------------------------

// Opens (creating it 0700) a directory that must be ours and no symlink.
static int open_private_dir(int parent, const char* name)
{
    if (mkdirat(parent, name, 0700) < 0 && errno != EEXIST) return -1;
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) < 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    if ((st.st_mode & 077) != 0) fchmod(fd, 0700);
    return fd;
}

static int open_object_root()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string base, leaf;
    if (runtime && runtime[0] == '/') {
        base = runtime;
        leaf = "karu3";
    } else {
        base = "/tmp";
        leaf = "karu3-" + std::to_string(geteuid());
    }
    int bfd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (bfd < 0) return -1;
    int fd = open_private_dir(bfd, leaf.c_str());
    int err = errno;
    close(bfd);
    errno = err;
    return fd;
}

static bool valid_component(const std::string& c)
{
    if (c.empty() || c == "." || c == ".." || c.size() > 200) return false;
    for (unsigned char ch : c)
        if (ch < 0x20 || ch == 0x7F) return false;
    return true;
}

APIRET dos_object_open_dir(PCSZ name, const char* prefix, int* dirfd, std::string* leaf)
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
            if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
            comp.push_back(c);
        }
    }
    if (comps.size() < 2 || comps[0] != prefix) return ERROR_INVALID_NAME;
    for (const auto& c : comps)
        if (!valid_component(c)) return ERROR_INVALID_NAME;
    int fd = open_object_root();
    if (fd < 0) return ERROR_ACCESS_DENIED;
    for (size_t i = 0; i + 1 < comps.size(); i++) {
        int next = open_private_dir(fd, comps[i].c_str());
        close(fd);
        if (next < 0) return ERROR_ACCESS_DENIED;
        fd = next;
    }
    *dirfd = fd;
    *leaf = comps.back();
    return NO_ERROR;
}
