// Directory search: one getdents64 pass per directory through an open handle and one fstatat
// per entry relative to it; children are opened relative to an ancestor whose search is open.
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_private.h"

struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct DirFd {
    int fd;
    explicit DirFd(int f) : fd(f) {}
    ~DirFd() { close(fd); }
};

// The open directory of a search as ancestor lookups see it. A child opened relative to an
// ancestor keeps only its own part of the path and a link to that ancestor.
struct IndexEntry {
    std::shared_ptr<IndexEntry> parent;  // null: `name` is the whole host path
    std::string name;                    // the part below `parent`
    size_t len = 0;                      // length of the whole host path
    uint64_t hash = 0;                   // of the whole host path
    std::shared_ptr<DirFd> dir;          // null once the search has given its fd back
    dev_t root_dev = 0;                  // device of the drive's directory
    // Set once the search has stated every entry: then a name not in `elsewhere` was a
    // directory entry on the drive's device, and a child opened by it needs no check of its own.
    std::atomic<bool> listed_whole{false};
    std::vector<std::string> elsewhere;  // entries on another device, or whose stat failed
};

// An entry read ahead when a search gave its fd back.
struct Spilled {
    std::string name;
    int err = 0;  // fstatat's errno, or the error that ended the listing
    struct stat st {};
};

struct Search {
    std::mutex m;  // the owner's calls against a spill from another thread
    HDIR h = 0;
    std::shared_ptr<IndexEntry> entry;
    std::shared_ptr<DirFd> dir;
    std::string leaf;     // last component of the directory, for the fault hooks
    std::string pattern;  // empty: every entry
    ULONG attrs = 0;
    // Unread getdents64 records: in the calling thread's buffer while a call reads them, in
    // `rest` from one call to the next.
    const char* batch = nullptr;
    size_t batch_len = 0;
    size_t pos = 0;
    std::vector<char> rest;
    bool eof = false;
    bool spilled = false;  // entries come from `ahead` alone
    std::vector<Spilled> ahead;
    size_t ahead_pos = 0;  // the next of `ahead` to hand out
    uint64_t handed_out = 0;
    APIRET pending_rc = 0;  // an error met after entries were already handed out in one call
    bool cut = false;       // the listing lost entries to a read error
};

// ---- Tables: searches by handle and fd holders in age order, open directories by path -------

// Every search enters and leaves the tables, from many threads at once: they are in shards,
// each on cache lines of its own.
static const int kShards = 64;
struct alignas(64) SearchShard {
    std::mutex m;
    std::unordered_map<HDIR, std::shared_ptr<Search>> open;
    std::map<uint64_t, std::weak_ptr<Search>> holders;  // by sequence number, oldest first
};
struct alignas(64) IndexShard {
    std::shared_mutex m;  // the siblings of a directory look up their parent here at once
    std::unordered_multimap<uint64_t, std::shared_ptr<IndexEntry>> map;
};
// Never destroyed: other threads may still search while the process ends.
static SearchShard* const search_shards = new SearchShard[kShards];
static IndexShard* const index_shards = new IndexShard[kShards];
alignas(64) static std::atomic<uint64_t> next_seq{1};

static uint64_t seq_of(HDIR h)
{
    return (uint64_t)h & 0xFFFFFFFFFFFFull;
}
static SearchShard& search_shard(HDIR h)
{
    return search_shards[seq_of(h) % kShards];
}
static IndexShard& index_shard(uint64_t hash)
{
    return index_shards[hash % kShards];
}

static const uint64_t kFnvBasis = 1469598103934665603ull;
static uint64_t fnv(uint64_t h, const char* p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        h = (h ^ (unsigned char)p[i]) * 1099511628211ull;
    return h;
}

static bool entry_is(const IndexEntry* e, const char* path, size_t len)
{
    if (e->len != len) return false;
    size_t end = len;
    for (; e->parent; e = e->parent.get()) {
        size_t n = e->name.size();
        if (end < n + 1 || path[end - n - 1] != '/' || memcmp(path + end - n, e->name.data(), n))
            return false;
        end -= n + 1;
        if (end == 0 && e->parent->len == 1) end = 1;  // the parent is "/"
    }
    return e->name.size() == end && memcmp(e->name.data(), path, end) == 0;
}

static std::shared_ptr<IndexEntry> find_open(uint64_t hash, const char* path, size_t len,
                                             std::shared_ptr<DirFd>* dir)
{
    IndexShard& s = index_shard(hash);
    // Names and parents of an entry never change, so the path is compared outside the lock:
    // the siblings of a directory all look it up in the same shard at once.
    // Beyond a few searches of one path (or a hash shared by others), a shorter prefix serves.
    std::pair<std::shared_ptr<IndexEntry>, std::shared_ptr<DirFd>> found[4];
    size_t n = 0;
    {
        std::shared_lock lk(s.m);
        auto range = s.map.equal_range(hash);
        for (auto it = range.first; it != range.second && n < std::size(found); ++it)
            if (it->second->dir) found[n++] = {it->second, it->second->dir};
    }
    for (size_t i = 0; i < n; i++)
        if (entry_is(found[i].first.get(), path, len)) {
            *dir = std::move(found[i].second);
            return std::move(found[i].first);
        }
    return nullptr;
}

// Ancestor lookups pass over a search that has given its fd back.
static void index_drop_fd(const std::shared_ptr<IndexEntry>& e)
{
    IndexShard& s = index_shard(e->hash);
    std::lock_guard lk(s.m);
    e->dir.reset();
}

static void index_remove(const std::shared_ptr<IndexEntry>& e)
{
    IndexShard& s = index_shard(e->hash);
    std::lock_guard lk(s.m);
    e->dir.reset();
    auto range = s.map.equal_range(e->hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == e) {
            s.map.erase(it);
            break;
        }
}

// Set by the test kit while a fault is planted; null in the program.
std::atomic<const DosFaultPoints*> dos_fault_points{nullptr};

// ---- Entries ----------------------------------------------------------------------------------

static bool wanted_name(const Search& s, const char* name)
{
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return false;
    return s.pattern.empty() || fnmatch(s.pattern.c_str(), name, FNM_NOESCAPE) == 0;
}

static int stat_entry(int dirfd, const char* name, struct stat* st)
{
    if (const DosFaultPoints* f = dos_faults())
        if (int err = f->fstatat_errno(name)) return err;
    return fstatat(dirfd, name, st, AT_SYMLINK_NOFOLLOW) < 0 ? errno : 0;
}

// What the search saw of an entry, for the children opened below it. s.m held.
static void note_seen(Search& s, const char* name, int err, const struct stat& st)
{
    if (err == ENOENT || !s.entry) return;
    if (err || st.st_dev != s.entry->root_dev) s.entry->elsewhere.emplace_back(name);
}

// Every entry has been seen: children opened by name from here on rely on it. s.m held.
static void note_listed(Search& s)
{
    if (s.pattern.empty() && !s.cut) s.entry->listed_whole.store(true, std::memory_order_release);
}

static const size_t kReadBuf = 64 * 1024;

// The thread's buffer for getdents64 batches. Kept in the thread's record, not in a
// thread_local object, whose destructor would need memory at the thread's first search.
static char* read_buf(void)
{
    DosThread& t = dos_thread_self();
    if (!t.read_buf) t.read_buf.reset(new char[kReadBuf]);
    return t.read_buf.get();
}

// Reads the next getdents64 batch into the thread's buffer; 0, or the errno. s.m held.
static int read_batch(Search& s)
{
    char* buf = read_buf();
    long n = syscall(SYS_getdents64, s.dir->fd, buf, kReadBuf);
    if (n < 0) return errno;
    if (n == 0) s.eof = true;
    s.batch = buf;
    s.batch_len = (size_t)n;
    s.pos = 0;
    return 0;
}

// At the end of a call, the records still unread move from the thread's buffer to the search.
// Most directories are read whole in one call and copy nothing. s.m held.
static void keep_rest(Search& s)
{
    if (!s.batch || s.batch != dos_thread_self().read_buf.get()) return;
    s.rest.assign(s.batch + s.pos, s.batch + s.batch_len);
    s.batch = s.rest.data();
    s.batch_len = s.rest.size();
    s.pos = 0;
}

// Reads and stats every entry left, then lets the fd go. s.m held.
static void spill(Search& s)
{
    if (s.spilled || !s.dir) return;
    for (;;) {
        while (s.pos < s.batch_len) {
            auto* d = (linux_dirent64*)(s.batch + s.pos);
            s.pos += d->d_reclen;
            if (!wanted_name(s, d->d_name)) continue;
            Spilled e;
            e.name = d->d_name;
            e.err = stat_entry(s.dir->fd, d->d_name, &e.st);
            note_seen(s, d->d_name, e.err, e.st);
            if (e.err == ENOENT) continue;
            s.ahead.push_back(std::move(e));
        }
        if (s.eof) break;
        if (int err = read_batch(s)) {
            Spilled e;
            e.err = err;
            s.ahead.push_back(std::move(e));
            s.cut = true;
            break;
        }
    }
    std::vector<char>().swap(s.rest);
    s.batch = nullptr;
    s.batch_len = 0;
    s.pos = 0;
    s.spilled = true;
    s.dir.reset();
}

// Frees one fd by spilling the oldest search that holds one; false when none is left.
static bool spill_oldest()
{
    std::shared_ptr<Search> victim;
    while (!victim) {
        // The oldest holder over all shards.
        SearchShard* oldest = nullptr;
        uint64_t oldest_seq = 0;
        for (int i = 0; i < kShards; i++) {
            std::lock_guard lk(search_shards[i].m);
            auto& holders = search_shards[i].holders;
            if (!holders.empty() && (!oldest || holders.begin()->first < oldest_seq)) {
                oldest = &search_shards[i];
                oldest_seq = holders.begin()->first;
            }
        }
        if (!oldest) break;
        std::lock_guard lk(oldest->m);
        auto it = oldest->holders.find(oldest_seq);
        if (it == oldest->holders.end()) continue;  // closed meanwhile
        victim = it->second.lock();
        oldest->holders.erase(it);
    }
    if (!victim) return false;
    if (victim->entry) index_drop_fd(victim->entry);
    std::lock_guard lk(victim->m);
    spill(*victim);
    return true;
}

// openat that makes room when the process is out of descriptors.
static int open_with_room(int base, const char* path, int flags)
{
    for (;;) {
        int fd = openat(base, path, flags | O_CLOEXEC);
        if (fd >= 0 || (errno != EMFILE && errno != ENFILE)) return fd;
        if (!spill_oldest()) {
            errno = EMFILE;
            return -1;
        }
    }
}

// Opens `rel` below `base` (AT_FDCWD for an absolute path). Past PATH_MAX the path is walked
// in pieces, each below the limit.
static int open_dir_walk(int base, const std::string& rel)
{
    const int final_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;
    const size_t piece = 4000;
    if (rel.size() < piece) return open_with_room(base, rel.c_str(), final_flags);
    int cur = base;
    size_t i = 0;
    while (i < rel.size()) {
        size_t end = rel.size();
        if (end - i >= piece) {
            end = rel.rfind('/', i + piece);
            if (end == std::string::npos || end <= i) {
                if (cur != base) close(cur);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        std::string part = rel.substr(i, end - i);
        bool last = end == rel.size();
        int fd = open_with_room(cur, part.empty() ? "/" : part.c_str(),
                                last ? final_flags : (O_PATH | O_DIRECTORY));
        int err = errno;
        if (cur != base) close(cur);
        if (fd < 0) {
            errno = err;
            return -1;
        }
        cur = fd;
        i = end;
        while (i < rel.size() && rel[i] == '/')
            i++;
    }
    return cur;
}

// Opens a directory by host path, relative to the nearest ancestor with an open search.
static APIRET open_search_dir(const std::string& host, int drive, std::shared_ptr<IndexEntry>* out,
                              bool* on_drive)
{
    *on_drive = false;
    // Hashes of every prefix ending before a '/', and of the whole path.
    std::vector<std::pair<size_t, uint64_t>> prefixes;
    prefixes.reserve(16);
    uint64_t h = kFnvBasis;
    for (size_t i = 0; i < host.size(); i++) {
        if (host[i] == '/' && i > 0) prefixes.push_back({i, h});
        h = fnv(h, host.data() + i, 1);
    }
    uint64_t whole = h;
    if (host.size() > 1) prefixes.insert(prefixes.begin(), {1, fnv(kFnvBasis, "/", 1)});
    auto e = std::make_shared<IndexEntry>();
    e->len = host.size();
    e->hash = whole;
    for (size_t k = prefixes.size(); k-- > 0;) {
        auto [plen, phash] = prefixes[k];
        std::shared_ptr<DirFd> anc;
        std::shared_ptr<IndexEntry> ae = find_open(phash, host.data(), plen, &anc);
        if (!ae) continue;
        std::string rel = host.substr(plen == 1 ? 1 : plen + 1);
        int fd = open_dir_walk(anc->fd, rel);
        if (fd < 0) return dos_rc_from_errno(errno);
        // A child its parent's search has seen whole on the drive's device: the fstat that
        // would tell a mount point adds nothing.
        *on_drive =
            rel.find('/') == std::string::npos && rel != "." && rel != ".." &&
            ae->listed_whole.load(std::memory_order_acquire) &&
            std::find(ae->elsewhere.begin(), ae->elsewhere.end(), rel) == ae->elsewhere.end();
        e->parent = ae;
        e->name = std::move(rel);
        e->dir = std::make_shared<DirFd>(fd);
        e->root_dev = ae->root_dev;
        *out = e;
        return NO_ERROR;
    }
    dev_t root_dev = 0;
    if (drive >= 0) {
        if (APIRET rc = dos_drive_root_dev(drive, &root_dev)) return rc;
    }
    int fd = open_dir_walk(AT_FDCWD, host);
    if (fd < 0) return dos_rc_from_errno(errno);
    e->name = host;
    e->dir = std::make_shared<DirFd>(fd);
    if (drive < 0) {
        struct stat st;
        if (fstat(fd, &st) == 0) root_dev = st.st_dev;  // a Linux path: its own device
    }
    e->root_dev = root_dev;
    *out = e;
    return NO_ERROR;
}

static void raise_fd_limit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct rlimit rl;
        // Deep trees keep one descriptor per level open. A million is plenty; beyond that
        // programs that close every possible descriptor (spoolers) would crawl.
        const rlim_t enough = 1 << 20;
        if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max &&
            rl.rlim_cur < enough) {
            rl.rlim_cur = rl.rlim_max < enough ? rl.rlim_max : enough;
            setrlimit(RLIMIT_NOFILE, &rl);
        }
    });
}

static const size_t kHeader = offsetof(FILEFINDBUF3, achName);

// A Linux name as the program sees it; most hold no backslash and are used as they are.
struct ProgramName {
    const char* data = nullptr;
    size_t size = 0;
    std::string converted;
    void set(const char* name, size_t len)
    {
        data = name;
        size = len;
        if (!memchr(name, '\\', len)) return;
        converted = dos_name_to_program(name, len);
        data = converted.data();
        size = converted.size();
    }
};

static void fill(FILEFINDBUF3* out, const ProgramName& name, const struct stat& st)
{
    out->oNextEntryOffset = 0;
    out->cbFile = (uint64_t)st.st_size;
    out->cbFileAlloc = (uint64_t)st.st_blocks * 512;
    out->attrFile = S_ISDIR(st.st_mode) ? FILE_DIRECTORY : FILE_NORMAL;
    out->cLinks = (ULONG)st.st_nlink;
    out->idDevice = (uint64_t)st.st_dev;
    out->idFile = (uint64_t)st.st_ino;
    out->tmLastWrite = (int64_t)st.st_mtime;
    out->cchName = (USHORT)name.size;
    memcpy(out->achName, name.data, name.size);
    out->achName[name.size] = 0;
}

static size_t entry_size(const ProgramName& name)
{
    return (kHeader + name.size + 1 + 7) & ~7ul;
}

// Hands out up to *count entries into buf. s.m held.
static APIRET next_entries(Search& s, char* buf, ULONG cb, ULONG* count)
{
    ULONG want = *count, got = 0;
    size_t used = 0;
    FILEFINDBUF3* prev = nullptr;
    APIRET rc = NO_ERROR;
    *count = 0;
    if (s.pending_rc) {
        rc = s.pending_rc;
        s.pending_rc = 0;
        return rc;
    }
    ProgramName name;
    struct stat st;
    while (got < want) {
        if (const DosFaultPoints* f = dos_faults())
            if (int err = f->findnext_errno(s.leaf.c_str(), s.handed_out)) {
                rc = dos_rc_from_errno(err);
                break;
            }
        if (s.spilled) {
            if (s.ahead_pos == s.ahead.size()) {
                note_listed(s);
                rc = ERROR_NO_MORE_FILES;
                break;
            }
            Spilled& e = s.ahead[s.ahead_pos];
            if (e.err) {
                rc = dos_rc_from_errno(e.err);
                s.ahead_pos++;
                break;
            }
            if (S_ISDIR(e.st.st_mode) && !(s.attrs & FILE_DIRECTORY)) {
                s.ahead_pos++;
                continue;
            }
            name.set(e.name.data(), e.name.size());
            if (used + kHeader + name.size + 1 > cb) {
                rc = got ? NO_ERROR : ERROR_BUFFER_OVERFLOW;
                break;
            }
            st = e.st;
            s.ahead_pos++;
        } else {
            if (s.pos >= s.batch_len) {
                if (s.eof) {
                    note_listed(s);
                    rc = ERROR_NO_MORE_FILES;
                    break;
                }
                if (int err = read_batch(s)) {
                    rc = dos_rc_from_errno(err);
                    s.eof = true;
                    s.cut = true;
                    break;
                }
                continue;
            }
            auto* d = (linux_dirent64*)(s.batch + s.pos);
            if (!wanted_name(s, d->d_name)) {
                s.pos += d->d_reclen;
                continue;
            }
            name.set(d->d_name, strlen(d->d_name));
            if (used + kHeader + name.size + 1 > cb) {
                rc = got ? NO_ERROR : ERROR_BUFFER_OVERFLOW;
                break;
            }
            s.pos += d->d_reclen;
            int err = stat_entry(s.dir->fd, d->d_name, &st);
            note_seen(s, d->d_name, err, st);
            if (err == ENOENT) continue;  // gone since the directory was read
            if (err) {
                rc = dos_rc_from_errno(err);
                break;
            }
            if (S_ISDIR(st.st_mode) && !(s.attrs & FILE_DIRECTORY)) continue;
        }
        auto* out = (FILEFINDBUF3*)(buf + used);
        fill(out, name, st);
        if (prev) prev->oNextEntryOffset = (ULONG)((char*)out - (char*)prev);
        prev = out;
        used += entry_size(name);
        got++;
        s.handed_out++;
    }
    keep_rest(s);
    *count = got;
    if (!got) return rc;
    // The caller has entries now; the error comes with its next call.
    if (rc != NO_ERROR && rc != ERROR_NO_MORE_FILES && rc != ERROR_BUFFER_OVERFLOW)
        s.pending_rc = rc;
    return NO_ERROR;
}

static std::shared_ptr<Search> lookup(HDIR h)
{
    if (!dos_handle_is(h, DOS_KIND_DIR)) return nullptr;
    SearchShard& sh = search_shard(h);
    std::lock_guard lk(sh.m);
    auto it = sh.open.find(h);
    return it == sh.open.end() ? nullptr : it->second;
}

// DosFindFirst: opens the directory of the pattern and hands out its first entries.
APIRET DosFindFirst(PCSZ pszFileSpec, HDIR* phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    ULONG* pcFileNames, ULONG ulInfoLevel)
{
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_PARAMETER;
    if (dos_thread_stopped()) return ERROR_INTERRUPT;
    raise_fd_limit();
    if (*phdir != HDIR_CREATE) DosFindClose(*phdir);

    // The directory and the pattern of its last component.
    size_t len = strlen(pszFileSpec);
    size_t cut = len;
    while (cut > 0 && pszFileSpec[cut - 1] != '\\' && pszFileSpec[cut - 1] != '/')
        cut--;
    if (cut == 0) return ERROR_PATH_NOT_FOUND;
    std::string dir_part = cut > 1 ? std::string(pszFileSpec, cut - 1) : std::string(1, '/');
    std::string pattern = dos_name_to_host(pszFileSpec + cut, len - cut);
    if (pattern == "*" || pattern == "*.*" || pattern.empty()) pattern.clear();

    std::string host;
    int drive = -1;
    if (APIRET rc = dos_host_path(dir_part.c_str(), &host, &drive)) return rc;
    std::string leaf = host.substr(host.rfind('/') + 1);
    if (const DosFaultPoints* f = dos_faults()) f->findfirst_wait(leaf.c_str());

    std::shared_ptr<IndexEntry> e;
    bool on_drive = false;
    if (APIRET rc = open_search_dir(host, drive, &e, &on_drive)) return rc;
    if (!on_drive) {
        struct stat st;
        if (fstat(e->dir->fd, &st) < 0) return dos_rc_from_errno(errno);
        // A file system mounted below the drive's directory belongs to another drive.
        if (st.st_dev != e->root_dev) return ERROR_NO_MORE_FILES;
    }

    auto s = std::make_shared<Search>();
    uint64_t seq = next_seq++;
    s->h = dos_make_handle(DOS_KIND_DIR, seq);
    s->entry = e;
    s->dir = e->dir;
    s->leaf = std::move(leaf);
    s->pattern = std::move(pattern);
    s->attrs = flAttribute;
    APIRET rc;
    {
        std::lock_guard lk(s->m);
        rc = next_entries(*s, (char*)pfindbuf, cbBuf, pcFileNames);
        if (rc == NO_ERROR) {
            {
                IndexShard& ish = index_shard(e->hash);
                std::lock_guard il(ish.m);
                ish.map.emplace(e->hash, e);
            }
            SearchShard& sh = search_shard(s->h);
            std::lock_guard hl(sh.m);
            sh.holders[seq] = s;
            sh.open[s->h] = s;
        }
    }
    if (rc) return rc;
    *phdir = s->h;
    return NO_ERROR;
}

// DosFindNext: the next entries of an open search.
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, ULONG* pcFilenames)
{
    if (!pfindbuf || !pcFilenames || *pcFilenames == 0) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Search> s = lookup(hDir);
    if (!s) return ERROR_INVALID_HANDLE;
    if (dos_thread_stopped()) return ERROR_INTERRUPT;
    std::lock_guard lk(s->m);
    return next_entries(*s, (char*)pfindbuf, cbfindbuf, pcFilenames);
}

// DosFindClose: ends a search; its directory closes when no child open still uses it.
APIRET DosFindClose(HDIR hDir)
{
    if (!dos_handle_is(hDir, DOS_KIND_DIR)) return ERROR_INVALID_HANDLE;
    std::shared_ptr<Search> s;
    {
        SearchShard& sh = search_shard(hDir);
        std::lock_guard lk(sh.m);
        auto it = sh.open.find(hDir);
        if (it == sh.open.end()) return ERROR_INVALID_HANDLE;
        s = it->second;
        sh.open.erase(it);
        sh.holders.erase(seq_of(hDir));
    }
    if (s->entry) index_remove(s->entry);
    std::lock_guard lk(s->m);
    s->dir.reset();
    return NO_ERROR;
}
