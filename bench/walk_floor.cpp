// walk_floor: the least a scan of a tree can do, as a floor for the scan benchmark.
//
//   walk_floor [--threads N] DIR
//
// A parallel walk with openat + getdents64 + fstatat(AT_SYMLINK_NOFOLLOW) and nothing else: no
// tree is kept, only the totals. It counts what the scanner counts (every name but "." and
// ".." that is not a directory; bytes and allocated bytes once per inode; symlinks by their
// own size; directories on another device listed but not entered) and prints them, so its
// figures double as a check.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

namespace {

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
        for (long off = 0; off < n;) {
            auto* d = reinterpret_cast<linux_dirent64*>(buf + off);
            off += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
            struct stat st;
            if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) < 0) {
                ++s.errors;
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                ++s.dirs;
                if (st.st_dev == w.root_dev) local.push_back(path + "/" + name);
                continue;
            }
            ++s.files;
            if (st.st_nlink > 1 && !w.seen.first(st.st_dev, st.st_ino)) continue;
            s.bytes += uint64_t(st.st_size);
            s.alloc += uint64_t(st.st_blocks) * 512;
        }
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
        } else if (!root && argv[i][0] != '-') {
            root = argv[i];
        } else {
            std::fprintf(stderr, "usage: walk_floor [--threads N] DIR\n");
            return 2;
        }
    }
    if (!root) {
        std::fprintf(stderr, "usage: walk_floor [--threads N] DIR\n");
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

    std::printf("walk_floor threads=%u seconds=%.6f dirs=%" PRIu64 " files=%" PRIu64
                " bytes=%" PRIu64 " alloc=%" PRIu64 " errors=%" PRIu64 "\n",
                threads, secs, w.sums.dirs + 1, w.sums.files, w.sums.bytes, w.sums.alloc,
                w.sums.errors);
    return w.sums.errors ? 1 : 0;
}
