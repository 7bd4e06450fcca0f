// The parallel walk against the walk on one thread: the same tree, trace and progress on real
// trees, hard links across directories, vanishing and mounted directories, stops,
// and searches that never answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/kit/dos_hooks.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "shell/trace.h"
#include "tests/support/child.h"
#include "tests/support/env.h"
#include "tests/unit/scan/scan_fixture.h"

namespace fs = std::filesystem;

namespace {

// One scan with what it traced and posted.
struct Walked {
    DirNode* root = nullptr;
    std::string trace;
    ULONG posts = 0;
    USHORT percent = 0;
    uint64_t scanned = 0;
};

uint64_t count_dirs(const DirNode* root)
{
    uint64_t n = 0;
    std::vector<const DirNode*> todo = {root};
    while (!todo.empty()) {
        const DirNode* d = todo.back();
        todo.pop_back();
        ++n;
        for (uint32_t i = 0; i < d->child_count; ++i)
            todo.push_back(&d->children[i]);
    }
    return n;
}

class ParallelWalk : public ::testing::Test {
  protected:
    void SetUp() override
    {
        log_path = trace_file_of_test();
        trace_on = 1;
        pipe_active = 0;
        ASSERT_EQ(DosCreateEventSem("\\SEM32\\KARU3_PG_PAR", &sem_pfad_gefunden, 0, FALSE), 0u);
    }
    void TearDown() override
    {
        trace_on = 0;
        dos_hooks_reset();
        Scan_Dir_Limit = 2000;
        DosCloseEventSem(sem_pfad_gefunden);
    }
    // Scans rel with `threads` (1: the walk on one thread) against `used` bytes of the drive.
    Walked walk(const std::string& rel, unsigned threads, uint64_t used)
    {
        fs::remove(log_path);
        ULONG posts = 0;
        DosResetEventSem(sem_pfad_gefunden, &posts);
        scanned_bytes = 0;
        drive_used = used;
        progress_posted = 0;
        Walked w;
        std::string path = program_of(rel);
        w.root = threads == 1 ? walk_tree(path.c_str()) : walk_tree_parallel(path.c_str(), threads);
        DosResetEventSem(sem_pfad_gefunden, &w.posts);
        w.percent = progress_percent;
        w.scanned = scanned_bytes;
        w.trace = fs::exists(log_path) ? read_file(log_path) : "";
        return w;
    }
    // The same tree, trace and progress.
    static void expect_alike(const Walked& one, const Walked& many)
    {
        expect_same_tree(one.root, many.root);
        EXPECT_EQ(many.trace, one.trace);
        EXPECT_EQ(many.posts, one.posts);
        EXPECT_EQ(many.percent, one.percent);
        EXPECT_EQ(many.scanned, one.scanned);
    }
    // The parallel walk on 2, 4 and 16 threads gives what the walk on one thread gives.
    void expect_walks_agree(const std::string& rel)
    {
        Walked one = walk(rel, 1, 0);
        ASSERT_NE(one.root, nullptr);
        // Used bytes that make the percentage change often along the walk.
        uint64_t used = one.root->tree_alloc / 3 + 1;
        free_tree(one.root);
        one = walk(rel, 1, used);
        ASSERT_NE(one.root, nullptr);
        EXPECT_GT(one.posts, 10u) << "the fixture moves the progress";
        for (unsigned threads : {2u, 4u, 16u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            Walked many = walk(rel, threads, used);
            ASSERT_NE(many.root, nullptr);
            expect_alike(one, many);
            free_tree(many.root);
        }
        EXPECT_TRUE(sums_hold(one.root));
        free_tree(one.root);
    }
    std::vector<std::string> search_errors(const std::string& trace)
    {
        static const std::regex line(R"(\|    Fehler bei dosfind: ([0-9]+)\n)");
        std::vector<std::string> codes;
        for (std::sregex_iterator it(trace.begin(), trace.end(), line), end; it != end; ++it)
            codes.push_back((*it)[1]);
        return codes;
    }
};

// Nested, wide and deep directories, big and empty ones, dot names and symlinks; files with
// several names spread over subtrees that different threads list.
void make_mixed_tree(const std::string& rel)
{
    for (int a = 0; a < 5; ++a) {
        for (int b = 0; b < 4; ++b) {
            std::string d = rel + "/a" + std::to_string(a) + "/b" + std::to_string(b);
            make_dir(d + "/c/.hidden");
            make_dir(d + "/empty");
            for (int f = 0; f <= a + b; ++f)
                make_file(d + "/f" + std::to_string(f), 1000 * (size_t)(f + 1) + (size_t)a);
            make_file(d + "/c/.dot", 77);
        }
    }
    for (int i = 0; i < 300; ++i) {
        make_dir(rel + "/a1/wide/w" + std::to_string(i));
        make_file(rel + "/a1/wide/w" + std::to_string(i) + "/x", (size_t)i);
    }
    make_dir(rel + "/a2/many");
    for (int i = 0; i < 3000; ++i)  // more entries than one search buffer holds
        make_file(rel + "/a2/many/file_with_a_long_name_" + std::to_string(i), 1);
    std::string chain = rel + "/a3";
    for (int i = 0; i < 150; ++i) {
        chain += "/deep";
        make_dir(chain);
    }
    make_file(chain + "/bottom", 12345);
    fs::create_directory_symlink("../a0", host_of(rel + "/a4/link-to-a0"));
    make_file(rel + "/a0/b0/linked", 50000);
    for (const char* other :
         {"/a4/b3/linked2", "/a1/wide/w7/linked3", "/a0/b0/linked4", "/a3/deep/deep/linked5"})
        ASSERT_EQ(link(host_of(rel + "/a0/b0/linked").c_str(), host_of(rel + other).c_str()), 0);
    make_file(rel + "/a4/b1/pair", 30000);
    ASSERT_EQ(link(host_of(rel + "/a4/b1/pair").c_str(), host_of(rel + "/a0/b2/pair2").c_str()), 0);
}

}  // namespace

TEST_F(ParallelWalk, SameTreeTraceAndProgressAsOneThread)
{
    make_mixed_tree("mixed");
    expect_walks_agree("mixed");
    // Hard links count at the first name in walk order, whichever thread listed it first.
    Walked w = walk("mixed", 16, 0);
    ASSERT_NE(w.root, nullptr);
    struct stat st;
    ASSERT_EQ(lstat(host_of("mixed/a0/b0/linked").c_str(), &st), 0);
    EXPECT_EQ(w.root->tree_bytes + directory_sizes(host_of("mixed"), true),
              du_bytes(host_of("mixed"), true));
    EXPECT_EQ(w.root->tree_alloc + directory_sizes(host_of("mixed"), false),
              du_bytes(host_of("mixed"), false));
    // The root, a0..a4, their b0..b3 each with c, c/.hidden and empty, wide and its 300,
    // many, and the chain.
    EXPECT_EQ(count_dirs(w.root), 1u + 5 + 20 * 4 + 1 + 300 + 1 + 150);
    free_tree(w.root);
}

TEST_F(ParallelWalk, WhatIsLeftWhenTheLastListingEndsIsSummedAsOneThreadWouldWalkIt)
{
    // The first directory in walk order waits at the gate while the rest is listed: once it
    // opens, nearly the whole tree is still ahead of the walk, with hard links across it and
    // the percentage changing inside many of its subtrees.
    make_mixed_tree("held");
    for (int n = 0; n < 5 * 10 * 4 * 4; ++n) {
        std::string d = "held/a" + std::to_string(n % 5) + "/spread/s" +
                        std::to_string(n / 5 % 10) + "/t" + std::to_string(n / 50 % 4) + "/u" +
                        std::to_string(n / 200);
        make_dir(d);
        make_file(d + "/f", 8000);
    }
    Walked first = walk("held", 1, 0);
    ASSERT_NE(first.root, nullptr);
    // A directory of its own below the first one in walk order without subdirectories, so
    // the last listing is the one the walk waits for.
    std::string leaf = "held";
    for (const DirNode* d = first.root; d->child_count > 0; d = &d->children[0])
        leaf += "/" + std::string(d->children[0].name);
    const std::string gate = "gatekeeper";
    make_dir(leaf + "/" + gate);
    // Files with several names whose first names in walk order lie ahead of the gate, in a
    // directory the walk enters itself above the summed pieces (the second top directory) and
    // in one whose search fails after its two entries.
    std::string x = "held/" + std::string(first.root->children[1].name);
    std::string y = "held/" + std::string(first.root->children[2].name);
    make_file(x + "/top", 21000);
    make_dir(x + "/b2/broken");
    make_file(x + "/b2/broken/in", 3000);
    make_file(x + "/b2/broken/lf", 17000);
    for (auto [from, to] : {std::pair{x + "/top", y + "/b1/top2"},
                            {x + "/top", y + "/spread/s3/t1/u0/top3"},
                            {x + "/b2/broken/lf", y + "/b0/lf2"}})
        ASSERT_EQ(link(host_of(from).c_str(), host_of(to).c_str()), 0);
    dos_hook_findnext_fail("broken", 2, EIO);
    uint64_t used = first.root->tree_alloc / 3 + 1;
    free_tree(first.root);
    Walked one = walk("held", 1, used);
    ASSERT_NE(one.root, nullptr);
    EXPECT_EQ(search_errors(one.trace).size(), 1u);
    for (unsigned threads : {4u, 16u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        dos_hook_findfirst_block(gate.c_str());
        Walked many;
        std::thread scan([&] { many = walk("held", threads, used); });
        bool caught = wait_until([] { return dos_hook_findfirst_blocked() >= 1; });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the rest is listed
        dos_hook_findfirst_block(nullptr);
        scan.join();
        ASSERT_TRUE(caught);
        ASSERT_NE(many.root, nullptr);
        expect_alike(one, many);
        free_tree(many.root);
    }
    free_tree(one.root);
}

TEST_F(ParallelWalk, ADirectoryVanishingOrReplacedByAFileBeforeItsSearchIsTracedAlike)
{
    // Its parent has listed it; it goes, or a file takes its name, while its own search waits
    // at the gate.
    auto build = [] {
        fs::remove_all(host_of("van"));
        for (const char* d : {"van/p/gone/inner", "van/p/stays", "van/q/r"})
            make_dir(d);
        make_file("van/p/gone/inner/f", 4000);
        make_file("van/p/stays/f", 3000);
        make_file("van/q/r/f", 2000);
    };
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a file" : "removed");
        Walked results[2];
        unsigned threads[2] = {1, 4};
        for (int k = 0; k < 2; ++k) {
            build();
            dos_hook_findfirst_block("gone");
            Walked w;
            std::thread scan([&] { w = walk("van", threads[k], 0); });
            ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
            fs::remove_all(host_of("van/p/gone"));
            if (replaced) make_file("van/p/gone", 9000);
            dos_hook_findfirst_block(nullptr);
            scan.join();
            ASSERT_NE(w.root, nullptr);
            results[k] = w;
        }
        expect_same_tree(results[0].root, results[1].root);
        EXPECT_EQ(results[1].trace, results[0].trace);
        EXPECT_EQ(search_errors(results[0].trace).size(), 1u);
        EXPECT_EQ(results[0].root->tree_bytes, 5000u);
        for (Walked& w : results)
            free_tree(w.root);
    }
}

TEST_F(ParallelWalk, AMountPointIsListedButNotEntered)
{
    make_dir("mnt/mp");
    make_dir("mnt/plain");
    make_file("mnt/plain/f", 500);
    std::string out[2];
    const char* threads[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        std::string file = host_of(std::string("mnt-out") + threads[k]);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A mount namespace of its own, so nothing outside the child sees the mount; the
            // scan runs in a fresh process, as threads may not follow a fork.
            if (unshare(CLONE_NEWNS) != 0) _exit(77);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
            if (mount("karu3test", host_of("mnt/mp").c_str(), "tmpfs", 0, "size=1m") != 0)
                _exit(77);
            make_dir("mnt/mp/sub");
            make_file("mnt/mp/on-the-other-fs", 9000);
            if (!freopen(file.c_str(), "w", stdout)) _exit(78);
            setenv("KARU3_SCAN_THREADS", threads[k], 1);
            std::string host = engine_host(), path = program_of("mnt"), log = file + ".log";
            execl(host.c_str(), host.c_str(), "scan", path.c_str(), log.c_str(), (char*)nullptr);
            _exit(79);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no permission to mount a tmpfs here";
        ASSERT_EQ(WEXITSTATUS(status), 0);
        out[k] = read_file(file);
    }
    EXPECT_EQ(out[1], out[0]);
    EXPECT_NE(out[0].find("root files=1 bytes=500 children=2"), std::string::npos) << out[0];
    EXPECT_NE(out[0].find("child mp files=0 bytes=0 children=0"), std::string::npos) << out[0];
}

namespace {
struct StoppableScan {
    std::string path;
    unsigned threads;
    unsigned most = 0;
    std::atomic<int> done{0};
    DirNode* result = reinterpret_cast<DirNode*>(1);
};

void stoppable_scan(void* arg)
{
    StoppableScan* s = (StoppableScan*)arg;
    s->result = walk_tree_parallel(s->path.c_str(), s->threads, s->most);
    s->done = 1;
}
}  // namespace

TEST_F(ParallelWalk, AStopEndsTheScanWhileAListingIsStillCaught)
{
    make_mixed_tree("stopped");
    make_dir("stopped/a2/gate");
    dos_hook_findfirst_block("gate");
    StoppableScan s;
    s.path = program_of("stopped");
    s.threads = 4;
    int tid = _beginthread(stoppable_scan, nullptr, 0, &s);
    ASSERT_NE(tid, -1);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    auto start = std::chrono::steady_clock::now();
    DosKillThread((TID)tid);
    ASSERT_TRUE(wait_until([&] { return s.done == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(s.result, nullptr);
    EXPECT_EQ(dos_hook_findfirst_blocked(), 1u);
    // The caught thread, once free, drops its listing: the next scan is whole.
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 0; }));
    Walked one = walk("stopped", 1, 0), many = walk("stopped", 4, 0);
    ASSERT_TRUE(one.root && many.root);
    expect_same_tree(one.root, many.root);
    free_tree(one.root);
    free_tree(many.root);
}

TEST_F(ParallelWalk, ThreadsKeptForAColdCacheStartOnlyOnceTheDeviceIsRead)
{
    // Reads that miss the page cache: O_DIRECT goes to the device each time (not on the
    // drive's memory-backed directory).
    std::string data = karu3_test_home() + "/cold-reads";
    {
        std::ofstream out(data, std::ios::binary);
        out << std::string(4 << 20, 'r');
    }
    int fd = open(data.c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0) GTEST_SKIP() << "no O_DIRECT on the fixture's file system";
    // Below x, eight subtrees, each a directory that catches the thread listing it.
    for (int i = 0; i < 8; ++i) {
        make_dir("cold/x/g" + std::to_string(i) + "/gate");
        make_file("cold/x/g" + std::to_string(i) + "/f", 100 * (size_t)i);
    }
    Scan_Dir_Limit = 60000;
    size_t threads_before = threads_now();
    dos_hook_findfirst_block("x");
    StoppableScan s;
    s.path = program_of("cold");
    s.threads = 2;
    s.most = 8;
    int tid = _beginthread(stoppable_scan, nullptr, 0, &s);
    ASSERT_NE(tid, -1);
    // One thread caught at x, the other idle: freed, the first shares half of x's subtrees
    // with it. Both are caught in gates then, three subtrees wait in the queue, and the six
    // other threads are not started until the device is read.
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }))
        << dos_hook_findfirst_blocked() << " caught at x";
    DosSleep(50);
    dos_hook_findfirst_block("gate");
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 2; }))
        << dos_hook_findfirst_blocked() << " caught";
    DosSleep(200);
    EXPECT_EQ(dos_hook_findfirst_blocked(), 2u) << "threads for a cold cache listed on a warm one";
    // Not even started: the scan's own thread and its two listing threads.
    EXPECT_LE(threads_now(), threads_before + 3)
        << "threads for a cold cache started on a warm one";
    void* buf = nullptr;
    ASSERT_EQ(posix_memalign(&buf, 4096, 1 << 20), 0);
    uint64_t before = 0, after = 0;
    bool read = DosQueryStorageReads(&before) == NO_ERROR;
    for (int i = 0; i < 4 && read; ++i)
        read = pread(fd, buf, 1 << 20, (off_t)i << 20) == (1 << 20);
    read = read && DosQueryStorageReads(&after) == NO_ERROR && after - before >= (4 << 20);
    std::free(buf);
    close(fd);
    if (!read) {
        dos_hook_findfirst_block(nullptr);
        wait_until([&] { return s.done == 1; });
        free_tree(s.result);
        GTEST_SKIP() << "O_DIRECT reads not counted as the device's";
    }
    // Once the process reads the device, the others list what waits in the queue too, and
    // are caught in its gates.
    EXPECT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() > 2; }))
        << dos_hook_findfirst_blocked() << " caught";
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(wait_until([&] { return s.done == 1; }));
    ASSERT_NE(s.result, nullptr);
    Walked one = walk("cold", 1, 0);
    ASSERT_NE(one.root, nullptr);
    expect_same_tree(one.root, s.result);
    free_tree(one.root);
    free_tree(s.result);
}

TEST_F(ParallelWalk, SearchesThatNeverAnswerCostTheLimitOnce)
{
    // Two directories of that name, each catching one of the two threads.
    make_mixed_tree("hang");
    make_dir("hang/a1/hung/below");
    make_file("hang/a1/hung/below/f", 5000);
    make_dir("hang/a4/b2/hung");
    Walked whole = walk("hang", 1, 0);
    ASSERT_NE(whole.root, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    free_tree(walk("hang", 2, 0).root);
    auto normal = std::chrono::steady_clock::now() - t0;
    Scan_Dir_Limit = 300;
    dos_hook_findfirst_block("hung");
    auto start = std::chrono::steady_clock::now();
    Walked w = walk("hang", 2, 0);
    auto spent = std::chrono::steady_clock::now() - start;
    ASSERT_NE(w.root, nullptr);
    EXPECT_GE(spent, std::chrono::milliseconds(300));
    // Each costs the limit from the moment it catches a thread, and the two overlap.
    EXPECT_LT(spent, normal + std::chrono::milliseconds(300 + 400));
    EXPECT_EQ(dos_hook_findfirst_blocked(), 2u);
    EXPECT_EQ(search_errors(w.trace), (std::vector<std::string>{"640", "640"}));
    // Given up like an unreadable directory; everything else as in the whole walk.
    auto at = [](const DirNode* node, const std::vector<std::string>& parts) {
        for (const std::string& part : parts)
            node = node ? child_named(node, part) : nullptr;
        return node;
    };
    for (const std::vector<std::string>& parent :
         {std::vector<std::string>{"a1"}, std::vector<std::string>{"a4", "b2"}}) {
        const DirNode* p = at(w.root, parent);
        const DirNode* q = at(whole.root, parent);
        ASSERT_TRUE(p && q) << parent.back();
        const DirNode* h = child_named(p, "hung");
        const DirNode* hq = child_named(q, "hung");
        ASSERT_TRUE(h && hq) << parent.back();
        EXPECT_EQ(h->tree_files + h->tree_alloc + h->child_count, 0u) << parent.back();
        EXPECT_EQ(p->tree_bytes + hq->tree_bytes, q->tree_bytes) << parent.back();
    }
    EXPECT_EQ(w.root->tree_bytes + 5000, whole.root->tree_bytes);
    EXPECT_TRUE(sums_hold(w.root));
    free_tree(w.root);
    // Set free, the caught threads drop what they listed; the next scan is whole again.
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 0; }));
    Scan_Dir_Limit = 2000;
    Walked again = walk("hang", 2, 0);
    ASSERT_NE(again.root, nullptr);
    expect_same_tree(whole.root, again.root);
    free_tree(again.root);
    free_tree(whole.root);
}

TEST(ScanThreadCount, ByDriveSettingAndCores)
{
    const ScanThreads cores15 = {15, 64};
    struct Case {
        ULONG wanted;  // 0: the program's own choice
        ULONG cores;
        DriveKind kind;
        ScanThreads want;
    } cases[] = {
        {0, 15, DRIVE_LOCAL, cores15},  // one per core, 64 on a cold cache
        {0, 2, DRIVE_LOCAL, {2, 64}},    {0, 1, DRIVE_LOCAL, {2, 64}},  // at least two
        {0, 0, DRIVE_LOCAL, {2, 64}},                                   // the cores unknown
        {0, 32, DRIVE_LOCAL, {32, 128}}, {0, 100, DRIVE_LOCAL, {100, 256}},
        {40, 15, DRIVE_LOCAL, {40, 40}},  // more than cores, when asked for, from the start
        {1, 15, DRIVE_LOCAL, {1, 1}},    {9999, 15, DRIVE_LOCAL, {256, 256}},
        {0, 15, DRIVE_ROTATING, {1, 1}},  // in walk order, one read at a time
        {3, 15, DRIVE_ROTATING, {3, 3}},  // the setting wins
        {0, 15, DRIVE_NETWORK, {4, 4}},   // never more than 4, also on a cold cache
        {0, 2, DRIVE_NETWORK, {2, 2}},   {3, 15, DRIVE_NETWORK, {3, 3}},
        {16, 15, DRIVE_NETWORK, {4, 4}},
    };
    for (const Case& c : cases) {
        ScanThreads got = scan_threads_rule(c.wanted, c.cores, c.kind);
        EXPECT_EQ(got.start, c.want.start) << c.wanted << " " << c.cores << " " << c.kind;
        EXPECT_EQ(got.most, c.want.most) << c.wanted << " " << c.cores << " " << c.kind;
    }
}

TEST(ScanThreadCount, SettingAndVariable)
{
    struct Case {
        ULONG setting;
        const char* variable;  // null: unset
        unsigned want;         // 0: the program's own choice for the drive
    } cases[] = {{0, nullptr, 0}, {3, nullptr, 3}, {3, "5", 5},         {0, "1", 1},
                 {1, nullptr, 1}, {0, "0", 0},     {9999, nullptr, 256}};
    BOOL rotating = FALSE;
    ASSERT_EQ(DosQueryRotatingDisk("T:", &rotating), (APIRET)NO_ERROR);
    ULONG cores = 0;
    ASSERT_EQ(DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &cores, sizeof cores),
              (APIRET)NO_ERROR);
    ScanThreads own = scan_threads_rule(0, cores, rotating ? DRIVE_ROTATING : DRIVE_LOCAL);
    for (const Case& c : cases) {
        Scan_Threads = c.setting;
        if (c.variable)
            setenv("KARU3_SCAN_THREADS", c.variable, 1);
        else
            unsetenv("KARU3_SCAN_THREADS");
        ScanThreads got = scan_threads_for("T:");
        EXPECT_EQ(got.start, c.want ? c.want : own.start)
            << c.setting << " " << (c.variable ? c.variable : "-");
        EXPECT_EQ(got.most, c.want ? c.want : own.most)
            << c.setting << " " << (c.variable ? c.variable : "-");
    }
    unsetenv("KARU3_SCAN_THREADS");
    Scan_Threads = 0;
}

TEST(ScanThreadCount, AtMostFourOnANetworkDrive)
{
#if defined(__SANITIZE_THREAD__)
    // The drive query starts threads, which may not follow a fork under ThreadSanitizer.
    GTEST_SKIP() << "forks a child that starts threads";
#endif
    // Not below /dev or /run, whose mounts are the system's own.
    char share_dir[] = "/tmp/karu3-share-XXXXXX";
    ASSERT_NE(mkdtemp(share_dir), nullptr);
    std::string share = share_dir;
    std::string table = host_of("netmount-table");
    FILE* f = std::fopen(table.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n21 1 0:50 / %s rw - nfs4 srv:/x rw\n",
                 share.c_str());
    std::fclose(f);
    // The drive table is the process's: it is read anew in a child of its own.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("KARU3_DRIVES");
        dos_hook_mountinfo_file(table.c_str());
        ULONG disk = 0, map = 0;
        DosQueryCurrentDisk(&disk, &map);
        // The letters of the root and of the share.
        std::string root_drive, share_drive;
        for (int i = 0; i < 26; ++i) {
            char name[3] = {(char)('A' + i), ':', 0};
            char host[4096];
            if (!(map & (1u << i)) || DosQueryHostName(name, host, sizeof host)) continue;
            if (std::string(host) == "/") root_drive = name;
            if (std::string(host) == share) share_drive = name;
        }
        if (root_drive.empty() || share_drive.empty()) _exit(1);
        Scan_Threads = 16;
        if (scan_threads_for(root_drive.c_str()).start != 16) _exit(2);
        if (scan_threads_for(share_drive.c_str()).most != 4) _exit(3);
        Scan_Threads = 0;  // also the own choice, on a cold cache too
        if (scan_threads_for(share_drive.c_str()).most > 4) _exit(4);
        Scan_Threads = 3;
        _exit(scan_threads_for(share_drive.c_str()).start == 3 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    rmdir(share_dir);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
