// walk_floor: the least a scan of a tree can do, as a floor for the scan benchmark.
//
//   walk_floor [--threads N] [--uring N] DIR
//
// A parallel walk with openat + getdents64 + fstatat(AT_SYMLINK_NOFOLLOW) and nothing else: no
// tree is kept, only the totals. It counts what the scanner counts (every name but "." and
// ".." that is not a directory; bytes and allocated bytes once per inode; symlinks by their
// own size; directories on another device listed but not entered) and prints them, so its
// figures double as a check.
//
// --uring N: each thread stats the entries of a getdents64 batch through an io_uring of its own
// with up to N statx requests in flight (built when liburing is there), to measure whether
// batched inode reads keep a cold device busier than more threads do.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#ifdef WALK_FLOOR_URING
#include <liburing.h>
#endif

namespace {

unsigned uring_depth = 0;  // 0: fstatat on the thread

struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct Sums {
    uint64_t files = 0, bytes = 0, alloc = 0, dirs = 0, errors = 0;
    void add(const Sums& o)
    {
        files += o.files;
        bytes += o.bytes;
        alloc += o.alloc;
        dirs += o.dirs;
        errors += o.errors;
    }
};

// Inodes with several names, so each is counted once; sharded to keep the lock cold.
struct SeenInodes {
    static constexpr unsigned kShards = 64;
    struct Shard {
        std::mutex lock;
        std::unordered_set<uint64_t> ino;
    } shard[kShards];
    bool first(uint64_t dev, uint64_t ino)
    {
        uint64_t key = ino * 0x9E3779B97F4A7C15ull ^ dev;
        Shard& s = shard[(key >> 32) % kShards];
        std::lock_guard<std::mutex> g(s.lock);
        return s.ino.insert(key).second;
    }
};

struct Walk {
    dev_t root_dev;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> shared;    // directories any worker may take
    std::atomic<uint64_t> pending{0};  // directories queued or being read
    std::atomic<unsigned> idle{0};
    SeenInodes seen;
    std::mutex sums_lock;
    Sums sums;
};

// What the walk takes from one entry's inode.
struct Inode {
    bool dir;
    uint64_t dev, ino, nlink, size, blocks;
};

void count_entry(Walk& w, const std::string& path, const char* name, const Inode& in,
                 std::vector<std::string>& local, Sums& s)
{
    if (in.dir) {
        ++s.dirs;
        if (in.dev == uint64_t(w.root_dev)) local.push_back(path + "/" + name);
        return;
    }
    ++s.files;
    if (in.nlink > 1 && !w.seen.first(in.dev, in.ino)) return;
    s.bytes += in.size;
    s.alloc += in.blocks * 512;
}

#ifdef WALK_FLOOR_URING
// Stats the names of one getdents64 batch with up to uring_depth requests in flight.
void stat_batch(Walk& w, io_uring& ring, int fd, const std::string& path,
                const std::vector<const char*>& names, std::vector<std::string>& local, Sums& s)
{
    static thread_local std::vector<struct statx> sx;
    sx.resize(names.size());
    size_t next = 0, done = 0, in_flight = 0;
    while (done < names.size()) {
        while (next < names.size() && in_flight < uring_depth) {
            io_uring_sqe* sqe = io_uring_get_sqe(&ring);
            if (!sqe) break;
            io_uring_prep_statx(sqe, fd, names[next], AT_SYMLINK_NOFOLLOW,
                                STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS,
                                &sx[next]);
            io_uring_sqe_set_data64(sqe, next);
            ++next;
            ++in_flight;
        }
        io_uring_submit_and_wait(&ring, 1);
        io_uring_cqe* cqe;
        unsigned head, seen = 0;
        io_uring_for_each_cqe(&ring, head, cqe)
        {
            size_t i = io_uring_cqe_get_data64(cqe);
            ++seen;
            ++done;
            --in_flight;
            if (cqe->res < 0) {
                ++s.errors;
                continue;
            }
            const struct statx& x = sx[i];
            Inode in{S_ISDIR(x.stx_mode), makedev(x.stx_dev_major, x.stx_dev_minor),
                     x.stx_ino,           x.stx_nlink,
                     x.stx_size,          x.stx_blocks};
            count_entry(w, path, names[i], in, local, s);
        }
        io_uring_cq_advance(&ring, seen);
    }
}

io_uring* thread_ring()
{
    static thread_local io_uring ring;
    static thread_local bool made = false;
    if (!made) {
        if (io_uring_queue_init(std::max(8u, uring_depth), &ring, 0) < 0) {
            std::fprintf(stderr, "walk_floor: no io_uring here\n");
            std::exit(1);
        }
        made = true;
    }
    return &ring;
}
#endif

void read_dir(Walk& w, const std::string& path, std::vector<std::string>& local, Sums& s)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ++s.errors;
        return;
    }
    alignas(8) static thread_local char buf[64 * 1024];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0) ++s.errors;
            break;
        }
        static thread_local std::vector<const char*> names;
        names.clear();
        for (long off = 0; off < n;) {
            auto* d = reinterpret_cast<linux_dirent64*>(buf + off);
            off += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
            if (uring_depth) {
                names.push_back(name);
                continue;
            }
            struct stat st;
            if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) < 0) {
                ++s.errors;
                continue;
            }
            Inode in{S_ISDIR(st.st_mode),   uint64_t(st.st_dev),  uint64_t(st.st_ino),
                     uint64_t(st.st_nlink), uint64_t(st.st_size), uint64_t(st.st_blocks)};
            count_entry(w, path, name, in, local, s);
        }
#ifdef WALK_FLOOR_URING
        if (!names.empty()) stat_batch(w, *thread_ring(), fd, path, names, local, s);
#endif
    }
    close(fd);
}

void worker(Walk& w)
{
    std::vector<std::string> local;
    Sums s;
    for (;;) {
        if (local.empty()) {
            std::unique_lock<std::mutex> g(w.lock);
            ++w.idle;
            w.wake.wait(g, [&] { return !w.shared.empty() || w.pending == 0; });
            --w.idle;
            if (w.shared.empty()) break;  // pending == 0: the walk is over
            local.push_back(std::move(w.shared.front()));
            w.shared.pop_front();
        }
        std::string path = std::move(local.back());
        local.pop_back();
        size_t before = local.size();
        read_dir(w, path, local, s);
        w.pending += local.size() - before;
        // Give the older half (the bigger subtrees, nearer the root) to idle workers.
        if (local.size() > 1 && w.idle > 0) {
            std::lock_guard<std::mutex> g(w.lock);
            size_t half = local.size() / 2;
            for (size_t i = 0; i < half; ++i)
                w.shared.push_back(std::move(local[i]));
            local.erase(local.begin(), local.begin() + long(half));
            w.wake.notify_all();
        }
        if (--w.pending == 0) {
            std::lock_guard<std::mutex> g(w.lock);
            w.wake.notify_all();
        }
    }
    std::lock_guard<std::mutex> g(w.sums_lock);
    w.sums.add(s);
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned threads = std::thread::hardware_concurrency();
    const char* root = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads = unsigned(std::strtoul(argv[++i], nullptr, 0));
        } else if (!std::strcmp(argv[i], "--uring") && i + 1 < argc) {
            uring_depth = unsigned(std::strtoul(argv[++i], nullptr, 0));
#ifndef WALK_FLOOR_URING
            std::fprintf(stderr, "walk_floor: built without liburing\n");
            return 2;
#endif
        } else if (!root && argv[i][0] != '-') {
            root = argv[i];
        } else {
            std::fprintf(stderr, "usage: walk_floor [--threads N] [--uring N] DIR\n");
            return 2;
        }
    }
    if (!root) {
        std::fprintf(stderr, "usage: walk_floor [--threads N] [--uring N] DIR\n");
        return 2;
    }
    if (threads == 0) threads = 1;

    struct stat st;
    if (lstat(root, &st) < 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "walk_floor: %s is not a directory\n", root);
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    Walk w;
    w.root_dev = st.st_dev;
    w.shared.push_back(root);
    w.pending = 1;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker, std::ref(w));
    for (auto& t : pool)
        t.join();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::printf("walk_floor threads=%u uring=%u seconds=%.6f dirs=%" PRIu64 " files=%" PRIu64
                " bytes=%" PRIu64 " alloc=%" PRIu64 " errors=%" PRIu64 "\n",
                threads, uring_depth, secs, w.sums.dirs + 1, w.sums.files, w.sums.bytes,
                w.sums.alloc, w.sums.errors);
    return w.sums.errors ? 1 : 0;
}
