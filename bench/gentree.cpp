// gentree: builds a deterministic directory tree of a given scale for the scan benchmarks.
//
//   gentree [--seed N] [--jobs N] SCALE DIR
//   gentree --version       the generator's version, part of the key of a cached tree
//
// Scale 1 is about 1,000,000 files in 100,000 directories. The same seed and scale give the
// same tree: names, sizes, links and shape depend only on them, never on the thread that
// writes a file. Large files are sparse and the rest hold at most one block of data, so a
// scale-1 tree takes about 2 GB and is written in well under a minute.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform (std:: distributions are not).
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }
    bool percent(unsigned p) { return below(100) < p; }
};

uint64_t mix(uint64_t a, uint64_t b)
{
    Rng r(a * 0x100000001B3ull ^ (b + 0x51ED270B27u));
    r.next();
    return r.next();
}

// Raised whenever the tree a seed and scale give changes, so cached trees are made anew.
constexpr unsigned kVersion = 1;
constexpr unsigned kMaxDepth = 20;
constexpr uint64_t kBlock = 4096;

const char* const kWords[] = {"src",    "lib",     "doc",     "data",   "cache",  "build",
                              "test",   "img",     "photos",  "music",  "notes",  "backup",
                              "config", "include", "share",   "assets", "vendor", "tmp",
                              "logs",   "archive", "project", "home",   "fonts",  "locale"};
const char* const kExts[] = {".txt", ".c",   ".h",   ".o",    ".jpg", ".png", ".json", ".md",
                             ".so",  ".log", ".xml", ".html", ".py",  ".zip", ".mp3",  ""};
const char* const kOdd[] = {"Größe",  "café",    "日本語", "naïve résumé", "Ünïcödé",
                            "#hash#", "-dash",   "a:b",    "semi;colon",   "quote'd",
                            "[br]",   "{curly}", "tilde~", "dollar$HOME",  "star*"};

template <size_t N>
const char* pick(Rng& r, const char* const (&a)[N])
{
    return a[r.below(N)];
}

// Joins texts by appending (the chain of operator+ trips a false -Wrestrict in GCC 12).
template <class... T>
std::string cat(const T&... parts)
{
    std::string s;
    ((s += parts), ...);
    return s;
}

struct Dir {
    uint32_t parent;
    uint32_t depth;
    uint32_t files;  // regular files written into it
    std::string path;
};

// A directory's name: a stem and its index, which keeps names unique among siblings and
// apart from file names (those never end in "_<digits>").
std::string dir_name(Rng& r, uint32_t index)
{
    std::string stem;
    unsigned k = r.below(100);
    if (k < 8) {
        stem = cat(".", pick(r, kWords));
    } else if (k < 12) {
        stem = cat(pick(r, kWords), " ", pick(r, kWords));
    } else if (k < 14) {
        stem = cat(pick(r, kWords), "%20", pick(r, kWords));
    } else if (k < 16) {
        stem = cat(pick(r, kWords), "\\", pick(r, kWords));
    } else if (k < 19) {
        stem = pick(r, kOdd);
    } else {
        stem = pick(r, kWords);
    }
    return cat(stem, "_", std::to_string(index));
}

// File k of a directory: name and size, a pure function of (seed, directory, k).
struct FileSpec {
    std::string name;
    uint64_t size;
    uint64_t data_at;   // offset of the one data block written, or ~0 for none
    uint64_t data_len;  // bytes written there
};

FileSpec file_spec(uint64_t seed, uint32_t dir, uint32_t k)
{
    Rng r(mix(mix(seed, 0xF11E), (uint64_t(dir) << 32) | k));
    FileSpec f;
    std::string num = cat("-", std::to_string(k));
    unsigned n = r.below(1000);
    if (n < 80) {
        f.name = cat(".", pick(r, kWords), num);
    } else if (n < 130) {
        f.name = cat("My ", pick(r, kWords), " file", num, pick(r, kExts));
    } else if (n < 160) {
        f.name = cat(std::to_string(r.below(101)), "% ", pick(r, kWords), num, pick(r, kExts));
    } else if (n < 190) {
        f.name = cat(pick(r, kWords), "\\", pick(r, kWords), num, pick(r, kExts));
    } else if (n < 230) {
        f.name = cat(pick(r, kOdd), num, pick(r, kExts));
    } else if (n < 245) {
        f.name = cat(std::string(150 + r.below(50), 'x'), num);  // long, well under NAME_MAX
    } else if (n < 247) {
        f.name = cat("bad\xff\xfe", num, ".bin");  // not UTF-8
    } else if (n < 248) {
        f.name = cat("tab\tand\nnewline", num);
    } else {
        f.name = cat(pick(r, kWords), num, pick(r, kExts));
    }

    f.data_at = ~0ull;
    f.data_len = 0;
    unsigned c = r.below(1000);
    if (c < 120) {
        f.size = 0;
    } else if (c < 470) {  // small, written whole
        f.size = 1 + r.below(uint64_t(1) << (1 + r.below(12)));
        f.data_at = 0;
        f.data_len = f.size;
    } else if (c < 570) {  // medium: one block of data, then a hole
        f.size = kBlock + r.below(256 * 1024);
        f.data_at = 0;
        f.data_len = kBlock;
    } else if (c < 990) {  // sparse only: no blocks at all
        f.size = r.below(uint64_t(1) << (10 + r.below(11)));
    } else {  // a few MB, one block at the end
        f.size = (1 << 20) + r.below(7 << 20);
        f.data_at = f.size - kBlock;
        f.data_len = kBlock;
    }
    return f;
}

// Parents come before children, so directories can be made in index order.
std::vector<Dir> plan_dirs(uint64_t seed, uint32_t ndirs, uint64_t nfiles)
{
    Rng r(mix(seed, 0xD1A5));
    std::vector<Dir> dirs(ndirs);
    dirs[0] = {0, 0, 0, ""};
    // Hubs collect many subdirectories (a package cache, a photo archive): the biggest have
    // thousands at scale 1, beyond one block of child pointers.
    std::vector<uint32_t> hubs;
    uint32_t nhubs = ndirs / 20000 + 1;
    for (uint32_t h = 0; h < nhubs; ++h)
        hubs.push_back(1 + uint32_t(r.below(ndirs / 50 + 1)));

    for (uint32_t i = 1; i < ndirs; ++i) {
        uint32_t p;
        unsigned k = r.below(100);
        if (i <= 12) {
            p = 0;  // a root with a dozen top-level directories
        } else if (k < 25) {
            p = i - 1;  // deepen the newest branch
        } else if (k < 40) {
            p = hubs[r.below(nhubs)];
            if (p >= i) p = uint32_t(r.below(i));
        } else {
            p = uint32_t(r.below(i));
        }
        while (dirs[p].depth >= kMaxDepth)
            p = dirs[p].parent;
        dirs[i].parent = p;
        dirs[i].depth = dirs[p].depth + 1;
        dirs[i].files = 0;
        dirs[i].path = cat(dirs[p].path, "/", dir_name(r, i));
    }

    // Files per directory from a heavy-tailed weight: most hold a few, some hold thousands,
    // a fifth hold none.
    std::vector<uint64_t> w(ndirs);
    uint64_t total = 0;
    for (uint32_t i = 0; i < ndirs; ++i) {
        if (r.percent(20)) continue;
        unsigned g = 0;
        while (g < 16 && r.percent(45))
            ++g;
        w[i] = (uint64_t(1) << g) + r.below(uint64_t(1) << g);
        total += w[i];
    }
    if (total == 0) {
        w[0] = 1;
        total = 1;
    }
    uint64_t given = 0;
    for (uint32_t i = 0; i < ndirs; ++i) {
        dirs[i].files = uint32_t(nfiles * w[i] / total);
        given += dirs[i].files;
    }
    for (uint32_t i = uint32_t(r.below(ndirs)); given < nfiles; i = (i + 1) % ndirs) {
        if (w[i] == 0) continue;
        ++dirs[i].files;
        ++given;
    }
    return dirs;
}

[[noreturn]] void die(const char* what, const std::string& path)
{
    std::fprintf(stderr, "gentree: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

struct Totals {
    std::atomic<uint64_t> bytes{0};  // apparent bytes of regular files (once per inode)
};

void write_files(const std::string& root, uint64_t seed, const std::vector<Dir>& dirs,
                 std::atomic<uint32_t>& next, Totals& totals)
{
    static const std::vector<char> block(kBlock, 'k');
    uint64_t bytes = 0;
    for (uint32_t d; (d = next.fetch_add(1)) < dirs.size();) {
        if (dirs[d].files == 0) continue;
        std::string dpath = root + dirs[d].path;
        int dfd = open(dpath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) die("open", dpath);
        for (uint32_t k = 0; k < dirs[d].files; ++k) {
            FileSpec f = file_spec(seed, d, k);
            int fd = openat(dfd, f.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) die("create", dpath + "/" + f.name);
            if (f.data_len && pwrite(fd, block.data(), f.data_len, off_t(f.data_at)) < 0)
                die("write", f.name);
            if (f.size != f.data_len && ftruncate(fd, off_t(f.size)) < 0) die("truncate", f.name);
            close(fd);
            bytes += f.size;
        }
        close(dfd);
    }
    totals.bytes += bytes;
}

// Hard links across directories and symlinks of every kind a walker must not follow.
void add_links(const std::string& root, uint64_t seed, const std::vector<Dir>& dirs,
               uint64_t nlinks, uint64_t nsyms, uint64_t& sym_bytes)
{
    Rng r(mix(seed, 0x11A7));
    std::vector<uint32_t> with_files;
    for (uint32_t i = 0; i < dirs.size(); ++i)
        if (dirs[i].files) with_files.push_back(i);
    for (uint64_t i = 0; i < nlinks && !with_files.empty(); ++i) {
        uint32_t from = with_files[r.below(with_files.size())];
        uint32_t k = uint32_t(r.below(dirs[from].files));
        uint32_t to = uint32_t(r.below(dirs.size()));
        FileSpec f = file_spec(seed, from, k);
        std::string src = root + dirs[from].path + "/" + f.name;
        std::string dst =
            root + dirs[to].path + "/hl-" + std::to_string(i) + " " + f.name.substr(0, 100);
        if (link(src.c_str(), dst.c_str()) < 0) die("link", dst);
    }
    sym_bytes = 0;
    for (uint64_t i = 0; i < nsyms; ++i) {
        uint32_t at = uint32_t(r.below(dirs.size()));
        std::string up;  // relative way back to the root, so the tree can move
        for (uint32_t d = 0; d < dirs[at].depth; ++d)
            up += "../";
        std::string target;
        switch (r.below(6)) {
            case 0:
                target = ".";
                break;  // loops onto itself
            case 1:
                target = "..";
                break;  // loops upwards
            case 2:
                target = up.empty() ? "." : up;
                break;  // loops onto the root
            case 3:
                target = "does-not-exist-" + std::to_string(i);
                break;  // dangling
            case 4:
                target = "/etc/hostname";
                break;  // outside the tree
            default: {
                uint32_t d = uint32_t(r.below(dirs.size()));
                target = up + (d ? dirs[d].path.substr(1) : ".");  // another directory
            }
        }
        std::string name = root + dirs[at].path + "/sl-" + std::to_string(i);
        if (symlink(target.c_str(), name.c_str()) < 0) die("symlink", name);
        sym_bytes += target.size();
    }
}

void usage()
{
    std::fprintf(stderr, "usage: gentree [--seed N] [--jobs N] SCALE DIR\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t seed = 1;
    unsigned jobs = std::thread::hardware_concurrency();
    std::vector<const char*> pos;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 0);
        } else if (!std::strcmp(argv[i], "--version")) {
            std::printf("%u\n", kVersion);
            return 0;
        } else if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc) {
            jobs = unsigned(std::strtoul(argv[++i], nullptr, 0));
        } else if (argv[i][0] == '-' && argv[i][1]) {
            usage();
        } else {
            pos.push_back(argv[i]);
        }
    }
    if (pos.size() != 2) usage();
    double scale = std::strtod(pos[0], nullptr);
    if (!(scale > 0) || scale > 100) usage();
    if (jobs == 0) jobs = 1;

    std::string root = pos[1];
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (mkdir(root.c_str(), 0755) < 0) die("mkdir (must not exist yet)", root);
    char real[PATH_MAX];
    if (!realpath(root.c_str(), real)) die("realpath", root);
    root = real;

    uint32_t ndirs = uint32_t(100000 * scale + 0.5);
    if (ndirs < 1) ndirs = 1;
    uint64_t nfiles = uint64_t(1000000 * scale + 0.5);
    uint64_t nlinks = nfiles / 200;  // 0.5 %
    uint64_t nsyms = nfiles / 300;   // 0.3 %

    std::vector<Dir> dirs = plan_dirs(seed, ndirs, nfiles);
    for (uint32_t i = 1; i < ndirs; ++i) {
        std::string p = root + dirs[i].path;
        if (mkdir(p.c_str(), 0755) < 0) die("mkdir", p);
    }

    std::atomic<uint32_t> next{0};
    Totals totals;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < jobs; ++t)
        pool.emplace_back(write_files, std::cref(root), seed, std::cref(dirs), std::ref(next),
                          std::ref(totals));
    for (auto& t : pool)
        t.join();

    uint64_t sym_bytes = 0;
    add_links(root, seed, dirs, nlinks, nsyms, sym_bytes);

    unsigned maxdepth = 0;
    for (const Dir& d : dirs)
        maxdepth = d.depth > maxdepth ? d.depth : maxdepth;
    // Names = regular files + extra hard-link names + symlinks; bytes as a walker that
    // counts each inode once and a symlink by its own length adds them up.
    std::printf("gentree version=%u seed=%" PRIu64 " scale=%g dirs=%u files=%" PRIu64
                " hardlinks=%" PRIu64 " symlinks=%" PRIu64 " names=%" PRIu64 " bytes=%" PRIu64
                " maxdepth=%u\n",
                kVersion, seed, scale, ndirs, nfiles, nlinks, nsyms, nfiles + nlinks + nsyms,
                totals.bytes.load() + sym_bytes, maxdepth);
    return 0;
}
