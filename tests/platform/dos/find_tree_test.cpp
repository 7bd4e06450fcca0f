// Directory search over trees: huge directories, long paths, deep chains with ancestors
// open, descriptors running out, mount points and parallel walks.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "platform/dos/kit/dos_hooks.h"
#include "tests/platform/dos/dos_test_util.h"
#include "tests/support/env.h"

// Puts the directory search under load and odd layouts: one directory with 70000 files, chains of
// up to 10000 nested directories, and trees walked with the ancestors' searches left open.
// make_chain and remove_chain build and clear the chains through descriptors, because the paths
// outgrow what one Linux call accepts. walk_chain and tree_bytes descend while the parents'
// searches are half read, so a parent must carry on correctly afterwards. Lowered descriptor
// limits and mounts are set in child processes, which keeps them away from the test process and
// its cleanup.
TEST(DosFindFirst, HugeDirectoryGivesEveryEntryOnce)
{
    std::string fix = fixture_dir("huge");
    use_drives("T=" + fix);
    const int n = 70000;
    int dfd = open(fix.c_str(), O_RDONLY | O_DIRECTORY);
    char name[32];
    for (int i = 0; i < n; i++) {
        // Seven digits with leading zeros make string order equal to number order, so the first
        // and last names in the set are 0000000 and 0069999.
        snprintf(name, sizeof name, "%07d", i);
        int fd = openat(dfd, name, O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    close(dfd);
    auto start = std::chrono::steady_clock::now();
    APIRET rc;
    auto all = list_dir("T:", &rc);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(ERROR_NO_MORE_FILES, rc);
    std::set<std::string> names;
    for (const auto& b : all)
        names.insert(name_of(b));
    // Both sizes are needed: if one name were lost and another doubled, the list would still have
    // 70000 entries, but the set would have fewer.
    EXPECT_EQ((size_t)n, all.size());
    EXPECT_EQ((size_t)n, names.size());
    EXPECT_EQ("0000000", *names.begin());
    EXPECT_EQ("0069999", *names.rbegin());
    EXPECT_LT(secs, 5.0);
}
// Makes `depth` nested directories named `comp` below dir; a file "leaf" at the bottom.
static void make_chain(const std::string& dir, const std::string& comp, int depth)
{
    // Only the current level's descriptor is kept, and each step names a single component, so
    // neither the path length nor the number of open files grows with depth.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; i++) {
        ASSERT_EQ(0, mkdirat(fd, comp.c_str(), 0755));
        int next = openat(fd, comp.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    int leaf = openat(fd, "leaf", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(3, write(leaf, "end", 3));
    close(leaf);
    close(fd);
}

// Removes a chain made by make_chain from the bottom up, through open descriptors.
static void remove_chain(const std::string& dir, const std::string& comp, int depth)
{
    // Holds depth + 1 descriptors at once, 10001 for a depth of 10000, so the calling process
    // needs a limit above that.
    std::vector<int> fds = {open(dir.c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < depth; i++)
        fds.push_back(openat(fds.back(), comp.c_str(), O_RDONLY | O_DIRECTORY));
    // Once one openat fails, the later ones fail too for want of a valid directory, so the last
    // descriptor speaks for the whole chain.
    ASSERT_GE(fds.back(), 0);
    EXPECT_EQ(0, unlinkat(fds.back(), "leaf", 0));
    for (int i = depth; i > 0; i--) {
        close(fds[i]);
        EXPECT_EQ(0, unlinkat(fds[i - 1], comp.c_str(), AT_REMOVEDIR));
    }
    close(fds[0]);
}

// Walks a tree as the scanner does: into each directory as its entry comes, every
// ancestor's search still open in the middle of its listing. The depth of "leaf", or < 0.
static int walk_chain(const std::string& root)
{
    // stack holds the open searches from the root down, and lengths the size path had before each
    // was entered, so that leaving a directory cuts path back to its parent. The loop acts on
    // whatever rc and buf last hold, from either search call.
    std::vector<HDIR> stack;
    std::vector<size_t> lengths;
    std::string path = root;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    int found = -1;
    auto enter = [&](const std::string& p) {
        HDIR h = HDIR_CREATE;
        count = 1;
        APIRET rc =
            DosFindFirst((p + "\\*.*").c_str(), &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
        if (rc == NO_ERROR) {
            stack.push_back(h);
            lengths.push_back(path.size());
            path = p;
        }
        return rc;
    };
    APIRET rc = enter(root);
    while (!stack.empty()) {
        if (rc == NO_ERROR) {
            std::string n = name_of(buf);
            // The root's own search counts as depth 0: a leaf 30 directories down is met with 31
            // searches open and gives 30.
            if (n == "leaf" && buf.cbFile == 3) found = (int)stack.size() - 1;
            if (buf.attrFile & FILE_DIRECTORY) {
                rc = enter(path + "\\" + n);
                // buf already holds the child's first entry, so the loop must take it before
                // calling DosFindNext. An empty child was never pushed, and the walk goes on with
                // the next entry of the parent.
                if (rc == NO_ERROR) continue;
                if (rc != ERROR_NO_MORE_FILES) return -(int)rc;
            }
        } else {
            if (rc != ERROR_NO_MORE_FILES) return -(int)rc;
            if (DosFindClose(stack.back()) != NO_ERROR) return -1000;
            stack.pop_back();
            path.resize(lengths.back());
            lengths.pop_back();
            if (stack.empty()) break;
        }
        count = 1;
        rc = DosFindNext(stack.back(), &buf, sizeof buf, &count);
    }
    return found;
}

TEST(DosFindFirst, PathLongerThan4096Bytes)
{
    std::string fix = fixture_dir("longpath");
    use_drives("T=" + fix);
    // Each level adds 201 bytes with its separator, 6030 over 30 levels, more than the 4096 that
    // Linux takes as one path.
    std::string comp(200, 'p');
    make_chain(fix, comp, 30);  // about 6000 bytes
    EXPECT_EQ(30, walk_chain("T:"));
    // Also from nothing: the whole path opened piece by piece.
    std::string deep = "T:";
    for (int i = 0; i < 30; i++)
        deep += "\\" + comp;
    APIRET rc;
    auto inner = list_dir(deep, &rc);
    ASSERT_EQ(1u, inner.size());
    EXPECT_EQ("leaf", name_of(inner[0]));
    remove_chain(fix, comp, 30);
}

TEST(DosFindFirst, TenThousandLevelsWithEveryAncestorOpen)
{
    std::string fix = fixture_dir("deep");
    use_drives("T=" + fix);
    make_chain(fix, "d", 10000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(10000, walk_chain("T:"));
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(secs, 20.0 * karu3_test_slowdown);
    remove_chain(fix, "d", 10000);
}

TEST(DosFindFirst, TenThousandLevelsWithFewDescriptorsLeft)
{
    std::string fix = fixture_dir("deepfew");
    use_drives("T=" + fix);
    make_chain(fix, "d", 10000);
    // The limit falls in the child alone, because remove_chain afterwards needs thousands of
    // descriptors here. With 48 of them, 10000 open searches cannot each keep one, yet each must
    // resume where it stood.
    int status = run_in_child([&] {
        struct rlimit rl = {48, 48};
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return 90;
        return walk_chain("T:") == 10000 ? 0 : 1;
    });
    EXPECT_EQ(0, status);
    remove_chain(fix, "d", 10000);
}
// Sums the file bytes of a tree, depth first, ancestors open.
static uint64_t tree_bytes(const std::string& dir, uint64_t* files)
{
    uint64_t sum = 0;
    // Each recursion level has its own buffer, count and handle, so the parent's search goes on
    // after the child returns. An error just ends the loop, and the caller sees it as totals that
    // do not match.
    FILEFINDBUF3 buf;
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    APIRET rc =
        DosFindFirst((dir + "\\*.*").c_str(), &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
    while (rc == NO_ERROR) {
        if (buf.attrFile & FILE_DIRECTORY) {
            sum += tree_bytes(dir + "\\" + name_of(buf), files);
        } else {
            sum += buf.cbFile;
            (*files)++;
        }
        rc = DosFindNext(h, &buf, sizeof buf, &count);
    }
    // If the first call leaves h at HDIR_CREATE, there is no search to close.
    if (h != HDIR_CREATE) DosFindClose(h);
    return sum;
}
TEST(DosFindFirst, FiguresSurviveAncestorsGivingTheirDescriptorsBack)
{
    std::string fix = fixture_dir("spill");
    use_drives("T=" + fix);
    // 120 levels, each with files before and after the subdirectory in directory order.
    uint64_t expect_bytes = 0, expect_files = 0;
    std::string dir = fix;
    for (int level = 0; level < 120; level++) {
        for (int f = 0; f < 6; f++) {
            // The names repeat on every level but the sizes are level + f, so looking up an entry
            // in the wrong directory changes the sum. The total is 44640 bytes in 720 files, and
            // the last sub stays empty.
            write_file(dir + "/f" + std::to_string(f), std::string(level + f, 's'));
            expect_bytes += level + f;
            expect_files++;
        }
        dir += "/sub";
        ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    }
    uint64_t files = 0;
    ASSERT_EQ(expect_bytes, tree_bytes("T:", &files));
    ASSERT_EQ(expect_files, files);
    int status = run_in_child([&] {
        // At the deepest point 120 ancestors' searches are open, against 40 descriptors.
        struct rlimit rl = {40, 40};
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return 90;
        uint64_t n = 0;
        if (tree_bytes("T:", &n) != expect_bytes) return 1;
        return n == expect_files ? 0 : 2;
    });
    EXPECT_EQ(0, status);
}
TEST(DosFindFirst, MountPointIsListedButSearchingItFindsNothing)
{
    std::string fix = fixture_dir("mounts");
    ASSERT_EQ(0, mkdir((fix + "/mnt").c_str(), 0755));
    write_file(fix + "/under", "u");
    int status = run_in_child([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        // Without private propagation the tmpfs could show up outside this namespace as well.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (mount("karu3test", (fix + "/mnt").c_str(), "tmpfs", 0, "size=1m") != 0) return 77;
        write_file(fix + "/mnt/on-the-other-fs", "o");
        use_drives("T=" + fix + ";U=" + fix + "/mnt");
        APIRET rc;
        auto top = by_name(list_dir("T:", &rc));
        if (!top.count("mnt") || !(top["mnt"].attrFile & FILE_DIRECTORY)) return 1;
        auto inner = list_dir("T:\\mnt", &rc);
        if (!inner.empty() || rc != ERROR_NO_MORE_FILES) return 2;
        // Also when it is opened through its parent's open search: one that has handed out a
        // first entry, one whose pattern passed it by, one that has seen every entry.
        struct Parent {
            const char* pattern;
            bool whole;
        };
        for (Parent p :
             {Parent{"T:\\*.*", false}, Parent{"T:\\under", true}, Parent{"T:\\*", true}}) {
            FILEFINDBUF3 buf;
            HDIR parent = HDIR_CREATE;
            ULONG count = 1;
            if (DosFindFirst(p.pattern, &parent, 0x37, &buf, sizeof buf, &count, FIL_STANDARD))
                return 4;
            while (p.whole && DosFindNext(parent, &buf, sizeof buf, &count) == NO_ERROR)
                count = 1;
            inner = list_dir("T:\\mnt", &rc);
            DosFindClose(parent);
            if (!inner.empty() || rc != ERROR_NO_MORE_FILES) return 5;
        }
        // Its own drive lists it.
        auto own = list_dir("U:", &rc);
        if (own.size() != 1 || name_of(own[0]) != "on-the-other-fs") return 3;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no permission to mount a tmpfs in a mount namespace";
    EXPECT_EQ(0, status);
}
TEST(DosFindFirst, ParallelWalksOfOneTreeAgree)
{
    std::string fix = fixture_dir("parallel");
    use_drives("T=" + fix);
    uint64_t expect_bytes = 0, expect_files = 0;
    for (int a = 0; a < 6; a++) {
        std::string da = fix + "/a" + std::to_string(a);
        mkdir(da.c_str(), 0755);
        for (int b = 0; b < 6; b++) {
            std::string db = da + "/b" + std::to_string(b);
            mkdir(db.c_str(), 0755);
            for (int f = 0; f < 10; f++) {
                // The sizes run from 0 to 559 without a repeat, and the totals come to 100620
                // bytes in 360 files.
                write_file(db + "/f" + std::to_string(f), std::string(a * 100 + b * 10 + f, 'q'));
                expect_bytes += a * 100 + b * 10 + f;
                expect_files++;
            }
        }
    }
    std::vector<std::thread> threads;
    std::atomic<int> agree{0};
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            for (int round = 0; round < 5; round++) {
                uint64_t files = 0;
                // The threads only count the rounds whose two totals are right, so 8 threads with
                // 5 rounds each must reach 40.
                if (tree_bytes("T:", &files) == expect_bytes && files == expect_files) agree++;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(40, agree.load());
}
