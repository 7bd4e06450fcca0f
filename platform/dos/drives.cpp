// Drives: letters for mounted file systems (or KARU3_DRIVES), the current drive and directory.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "platform/dos/dos_private.h"

struct MountRec {
    std::string point;      // decoded mount point
    std::string point_raw;  // as /proc/self/mountinfo writes it (octal escapes), for the state file
    std::string type;
    std::string source;
};

// The table is never destroyed: detached threads may still ask for drives after main.
static std::mutex drives_m;  // guards everything below
static DosDriveInfo* const drives = new DosDriveInfo[26];
static bool loaded = false;
// Bumped by every reading of the table; 0 until the first.
static std::atomic<uint64_t> table_version{0};
// The KARU3_DRIVES value whose bad entries were named.
static std::string& warned_env = *new std::string;

static std::string unescape_octal(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back((char)((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

static std::vector<MountRec> read_mountinfo()
{
    const DosFaultPoints* f = dos_faults();
    std::string path = f ? f->mountinfo_path() : std::string();
    if (path.empty()) path = "/proc/self/mountinfo";
    std::vector<MountRec> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t i = 0;
        while (i <= line.size()) {
            size_t j = line.find(' ', i);
            if (j == std::string::npos) j = line.size();
            f.push_back(line.substr(i, j - i));
            i = j + 1;
        }
        size_t dash = 0;
        for (size_t k = 6; k < f.size(); k++)
            if (f[k] == "-") {
                dash = k;
                break;
            }
        if (f.size() < 5 || dash == 0 || dash + 2 >= f.size()) continue;
        MountRec m;
        m.point_raw = f[4];
        m.point = unescape_octal(f[4]);
        m.type = f[dash + 1];
        m.source = unescape_octal(f[dash + 2]);
        out.push_back(m);
    }
    return out;
}

static bool starts_with(const std::string& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

static bool under(const std::string& path, const char* dir)
{
    size_t n = strlen(dir);
    return path.compare(0, n, dir) == 0 && (path.size() == n || path[n] == '/');
}

// File systems that hold no user data, and mounts the system keeps for its own running.
static bool is_user_mount(const MountRec& m)
{
    static const std::set<std::string> pseudo = {
        "proc",       "sysfs",       "cgroup",   "cgroup2",  "devpts",    "tracefs",    "debugfs",
        "securityfs", "pstore",      "bpf",      "mqueue",   "hugetlbfs", "fusectl",    "configfs",
        "autofs",     "binfmt_misc", "efivarfs", "devtmpfs", "nsfs",      "rpc_pipefs", "selinuxfs",
        "fuse.lxcfs", "fuse.portal", "nfsd",     "sockfs",   "pipefs",    "ramfs",      "overlay"};
    if (m.point == "/") return false;  // always C:
    if (pseudo.count(m.type)) return false;
    for (const char* sys : {"/proc", "/sys", "/dev", "/snap", "/var/lib/snapd", "/var/lib/docker",
                            "/var/lib/containers", "/var/lib/kubelet"})
        if (under(m.point, sys)) return false;
    if (under(m.point, "/run") && !under(m.point, "/run/media")) return false;
    if (starts_with(m.source, "/dev/loop") && m.type == "squashfs") return false;
    // Bind mounts of single files (/etc/hosts in containers) are no drives. The cached type
    // is enough and never waits for a dead server.
    struct statx sx;
    if (statx(AT_FDCWD, m.point.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
              STATX_TYPE, &sx) == 0 &&
        !S_ISDIR(sx.stx_mode))
        return false;
    return true;
}

static std::string state_file()
{
    std::string base;
    const char* st = getenv("XDG_STATE_HOME");
    if (st && st[0] == '/') {
        base = st;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') {
            struct passwd* pw = getpwuid(geteuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home) return std::string();
        base = std::string(home) + "/.local/state";
    }
    return base + "/karu3/drives";
}

// Remembered letters: "D <mount point as mountinfo writes it>" per line.
static std::map<std::string, char> read_letters(const std::string& file)
{
    std::map<std::string, char> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 2 && line[0] >= 'D' && line[0] <= 'Z' && line[1] == ' ')
            out[line.substr(2)] = line[0];
    return out;
}

static void write_letters(const std::string& file, const std::map<std::string, char>& letters)
{
    size_t slash = file.rfind('/');
    std::string dir = file.substr(0, slash);
    std::string parent = dir.substr(0, dir.rfind('/'));
    mkdir(parent.c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    std::string tmp = file + ".new";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text;
    for (const auto& [point, letter] : letters) {
        text.push_back(letter);
        text.push_back(' ');
        text.append(point);
        text.push_back('\n');
    }
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    ok = close(fd) == 0 && ok;
    if (ok)
        rename(tmp.c_str(), file.c_str());
    else
        unlink(tmp.c_str());
}

// Why an entry of KARU3_DRIVES is left out, German first, and the line that names it.
enum { BAD_FORM = 1, BAD_A_B, BAD_RELATIVE, BAD_TWICE, BAD_NO_DIRECTORY };
static const DosText bad_entry[] = {
    {"karu3: KARU3_DRIVES: Eintrag \"%s\" ausgelassen: %s\n",
     "karu3: KARU3_DRIVES: entry \"%s\" left out: %s\n"},
    {"nicht von der Form X=/Verzeichnis", "not of the form X=/directory"},
    {"A: und B: werden nie vergeben", "A: and B: are never assigned"},
    {"das Verzeichnis ist nicht absolut", "the directory is not absolute"},
    {"der Buchstabe steht zweimal", "the letter is given twice"},
    {"kein Verzeichnis", "not a directory"},
};

// KARU3_DRIVES="D=/home;T=/tmp/fixture": exactly these letters; bad entries are named once.
static void load_explicit(const std::string& env, DosDriveInfo* out)
{
    bool warn = env != warned_env;
    warned_env = env;
    size_t i = 0;
    while (i <= env.size()) {
        size_t j = env.find(';', i);
        if (j == std::string::npos) j = env.size();
        std::string e = env.substr(i, j - i);
        i = j + 1;
        if (e.empty()) continue;
        int reason = 0;
        char letter = e[0];
        if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
        if (e.size() < 3 || e[1] != '=' || letter < 'A' || letter > 'Z')
            reason = BAD_FORM;
        else if (letter == 'A' || letter == 'B')
            reason = BAD_A_B;
        else if (e[2] != '/')
            reason = BAD_RELATIVE;
        else if (out[letter - 'A'].exists)
            reason = BAD_TWICE;
        std::string dir;
        if (!reason) {
            dir = dos_tidy_path(e.substr(2));
            if (char* real = realpath(dir.c_str(), nullptr)) {
                dir = real;
                free(real);
            }
            // A directory that is not there now is a drive that does not answer; a file is none.
            struct stat st;
            if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) reason = BAD_NO_DIRECTORY;
        }
        if (reason) {
            if (warn)
                fprintf(stderr, dos_text(bad_entry[0]), e.c_str(), dos_text(bad_entry[reason]));
            continue;
        }
        out[letter - 'A'].exists = true;
        out[letter - 'A'].dir = dir;
    }
}

static void load_mounts(const std::vector<MountRec>& mounts, DosDriveInfo* out)
{
    out[2].exists = true;
    out[2].dir.assign(1, '/');
    // The last mount at a point is the one on top.
    std::vector<const MountRec*> wanted;
    std::map<std::string, size_t> seen;
    for (const auto& m : mounts) {
        if (!is_user_mount(m)) continue;
        auto it = seen.find(m.point);
        if (it != seen.end()) {
            wanted[it->second] = &m;
        } else {
            seen[m.point] = wanted.size();
            wanted.push_back(&m);
        }
    }
    std::string file = state_file();
    std::map<std::string, char> remembered =
        file.empty() ? std::map<std::string, char>() : read_letters(file);
    std::map<std::string, char> letters = remembered;
    std::vector<const MountRec*> fresh;
    for (const MountRec* m : wanted) {
        auto it = remembered.find(m->point_raw);
        if (it != remembered.end() && !out[it->second - 'A'].exists) {
            out[it->second - 'A'].exists = true;
            out[it->second - 'A'].dir = m->point;
        } else {
            fresh.push_back(m);
        }
    }
    std::set<char> reserved;
    for (const auto& [point, letter] : remembered)
        reserved.insert(letter);
    for (const MountRec* m : fresh) {
        int pick = -1;
        // A free letter nobody had before; else one of a file system that is not mounted now.
        for (int pass = 0; pass < 2 && pick < 0; pass++)
            for (int l = 3; l < 26 && pick < 0; l++)
                if (!out[l].exists && (pass == 1 || !reserved.count((char)('A' + l)))) pick = l;
        if (pick < 0) break;
        char letter = (char)('A' + pick);
        for (auto it = letters.begin(); it != letters.end();)
            it = it->second == letter ? letters.erase(it) : std::next(it);
        letters[m->point_raw] = letter;
        out[pick].exists = true;
        out[pick].dir = m->point;
    }
    if (letters != remembered && !file.empty()) write_letters(file, letters);
}

// Reads the drive table again. drives_m held.
static void load_table()
{
    DosDriveInfo fresh[26];
    std::vector<MountRec> mounts = read_mountinfo();
    const char* env = getenv("KARU3_DRIVES");
    if (env && *env)
        load_explicit(env, fresh);
    else
        load_mounts(mounts, fresh);
    for (auto& d : fresh) {
        if (!d.exists) continue;
        size_t best = 0;
        for (const auto& m : mounts) {
            bool holds = m.point == "/" || under(d.dir, m.point.c_str());
            if (holds && m.point.size() >= best) {
                best = m.point.size();
                d.fstype = m.type;
                d.source = m.source;
                d.is_mount_point = m.point == d.dir;
            }
        }
    }
    for (int i = 0; i < 26; i++)
        drives[i] = fresh[i];
    loaded = true;
    table_version.fetch_add(1, std::memory_order_release);
}

static void ensure_loaded()
{
    if (!loaded) load_table();
}

bool dos_drive_info(int index, DosDriveInfo* out)
{
    if (index < 0 || index >= 26) return false;
    std::lock_guard lk(drives_m);
    ensure_loaded();
    *out = drives[index];
    return out->exists;
}

bool dos_drive_dir(int index, std::string* dir)
{
    if (index < 0 || index >= 26) return false;
    // A scan asks for every directory from many threads; each keeps the last answer while the
    // table stays the same, so they do not queue on drives_m. Nothing in it needs a destructor:
    // a thread must not need memory to register one when memory runs out.
    struct Last {
        uint64_t version;
        int index;
        bool exists;
        size_t len;
        char dir[512];
    };
    static thread_local Last last;
    uint64_t version = table_version.load(std::memory_order_acquire);
    if (version == 0 || version != last.version || index != last.index) {
        std::lock_guard lk(drives_m);
        ensure_loaded();
        const DosDriveInfo& d = drives[index];
        if (d.exists && d.dir.size() > sizeof last.dir) {
            *dir = d.dir;  // too long to keep
            return true;
        }
        last.version = table_version.load(std::memory_order_relaxed);
        last.index = index;
        last.exists = d.exists;
        last.len = d.exists ? d.dir.size() : 0;
        memcpy(last.dir, d.dir.data(), last.len);
    }
    if (!last.exists) return false;
    dir->assign(last.dir, last.len);
    return true;
}

static int drive_of_host_locked(const std::string& host, size_t* dir_len)
{
    int best = -1;
    size_t best_len = 0;
    for (int i = 0; i < 26; i++) {
        const DosDriveInfo& d = drives[i];
        if (!d.exists) continue;
        bool holds = d.dir == "/" || under(host, d.dir.c_str());
        if (holds && (best < 0 || d.dir.size() > best_len)) {
            best = i;
            best_len = d.dir.size();
        }
    }
    if (dir_len) *dir_len = best_len;
    return best;
}

int dos_drive_of_host(const std::string& host, size_t* dir_len)
{
    std::lock_guard lk(drives_m);
    ensure_loaded();
    return drive_of_host_locked(host, dir_len);
}

APIRET dos_drive_root_dev(int index, dev_t* dev)
{
    std::string dir;
    {
        std::lock_guard lk(drives_m);
        ensure_loaded();
        if (index < 0 || index >= 26 || !drives[index].exists) return ERROR_INVALID_DRIVE;
        if (drives[index].dev_known) {
            *dev = drives[index].dev;
            return NO_ERROR;
        }
        dir = drives[index].dir;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) < 0) return dos_rc_from_errno(errno);
    std::lock_guard lk(drives_m);
    if (drives[index].dir == dir) {
        drives[index].dev = st.st_dev;
        drives[index].dev_known = true;
    }
    *dev = st.st_dev;
    return NO_ERROR;
}

// The drive of the working directory; the first drive when none holds it. drives_m held.
static int current_drive_locked()
{
    int index = drive_of_host_locked(dos_current_dir(), nullptr);
    for (int i = 0; i < 26 && index < 0; i++)
        if (drives[i].exists) index = i;
    return index;
}

int dos_disk_index(ULONG disknum)
{
    if (disknum > 26) return -1;
    if (disknum > 0) return (int)disknum - 1;
    std::lock_guard lk(drives_m);
    ensure_loaded();
    return current_drive_locked();
}

// DosQueryCurrentDisk: reads the drives again and starts every drive's query in the background.
APIRET DosQueryCurrentDisk(ULONG* pdisknum, ULONG* plogical)
{
    std::lock_guard lk(drives_m);
    load_table();
    ULONG map = 0;
    for (int i = 0; i < 26; i++)
        if (drives[i].exists) map |= 1u << i;
    dos_fs_probe_all(drives);
    if (plogical) *plogical = map;
    int index = current_drive_locked();
    if (pdisknum) *pdisknum = index < 0 ? 0 : (ULONG)index + 1;
    return index < 0 ? ERROR_INVALID_DRIVE : NO_ERROR;
}

// DosQueryCurrentDir: the working directory below the drive's directory, in program form.
APIRET DosQueryCurrentDir(ULONG disknum, PSZ pBuf, ULONG* pcbBuf)
{
    if (!pcbBuf) return ERROR_INVALID_PARAMETER;
    int index = dos_disk_index(disknum);
    std::string dir;
    if (!dos_drive_dir(index, &dir)) return ERROR_INVALID_DRIVE;
    std::string cwd = dos_current_dir();
    std::string out;
    if (dir == "/" || under(cwd, dir.c_str())) {
        // The directory comes without the backslash that would lead it.
        out = dos_host_tail_to_program(cwd, dir == "/" ? 0 : dir.size());
        if (!out.empty()) out.erase(0, 1);
    }
    if (!pBuf || *pcbBuf < out.size() + 1) {
        *pcbBuf = (ULONG)out.size() + 1;
        return ERROR_BUFFER_OVERFLOW;
    }
    memcpy(pBuf, out.c_str(), out.size() + 1);
    return NO_ERROR;
}

// DosSetDefaultDisk: the working directory becomes the drive's directory.
APIRET DosSetDefaultDisk(ULONG disknum)
{
    if (disknum < 1 || disknum > 26) return ERROR_INVALID_DRIVE;
    std::string dir;
    if (!dos_drive_dir((int)disknum - 1, &dir)) return ERROR_INVALID_DRIVE;
    if (chdir(dir.c_str()) < 0) return dos_rc_from_errno(errno);
    return NO_ERROR;
}
