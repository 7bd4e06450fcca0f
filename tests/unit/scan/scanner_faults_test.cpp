// The scanner when the file system does not play along: unreadable, vanishing and failing
// directories, a stop in the middle, and the progress it reports on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/dos_handlers.h"
#include "platform/dos/kit/dos_hooks.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "shell/trace.h"
#include "tests/support/child.h"
#include "tests/unit/scan/scan_fixture.h"

namespace fs = std::filesystem;

static std::mutex beeps_lock;
static std::vector<std::pair<ULONG, ULONG>> beeps;  // frequency and length of each beep

static void record_beep(ULONG frequency, ULONG ms)
{
    std::lock_guard<std::mutex> hold(beeps_lock);
    beeps.push_back({frequency, ms});
}

// Trace lines go to a file of this test only.
class ScanFaults : public ::testing::Test {
  protected:
    void SetUp() override
    {
        log_path = trace_file_of_test();
        trace_on = 1;
        pipe_active = 0;
        beeps.clear();
        dos_set_beep_handler(record_beep);
    }
    void TearDown() override
    {
        trace_on = 0;
        Scan_Threads = 0;
        dos_hooks_reset();
        dos_set_beep_handler(nullptr);
    }
    // The codes of the "Fehler bei dosfind" lines traced so far.
    std::vector<long> search_errors()
    {
        static const std::regex line(
            R"(Pfad_Lesen     \|lesedir     \|[0-9]{4}\|    Fehler bei dosfind: ([0-9]+)\n)");
        std::vector<long> codes;
        std::string text = read_file(log_path);
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
            codes.push_back(std::stol((*it)[1]));
        return codes;
    }
};

// The subdirectory of `rel` that a scan enters first (the first in directory order).
static std::string first_subdir(const std::string& rel)
{
    return host_figures(host_of(rel)).subdirs.at(0);
}

// What a scan run as nobody printed on standard output and traced.
struct UnprivilegedScan {
    std::vector<std::string> lines;
    std::string log;
};

// Unreadable directories on one thread and on four: each is counted empty, traced once with
// ERROR_ACCESS_DENIED, and both walks print and trace the same.
TEST_F(ScanFaults, UnreadableDirectoriesAsAnUnprivilegedUserOnOneThreadAndOnFour)
{
    make_dir("locked/open");
    make_dir("locked/closed/inner");
    make_file("locked/open/file", 100);
    make_file("locked/closed/secret", 1000);
    make_file("locked/closed/inner/more", 1000);
    chmod(host_of("locked/closed").c_str(), 0);
    for (const char* d : {"ro/open/deeper/shut", "ro/shut/inner", "ro/other"})
        make_dir(d);
    make_file("ro/open/f", 100);
    make_file("ro/open/deeper/g", 200);
    make_file("ro/shut/inner/h", 1000);
    make_file("ro/other/i", 300);
    chmod(host_of("ro/shut").c_str(), 0);
    chmod(host_of("ro/open/deeper/shut").c_str(), 0);
    make_dir("unpriv-log");
    chmod(host_of("unpriv-log").c_str(), 0777);
    // As root every directory is readable: the scan runs as nobody.
    auto scan = [&](const std::string& rel, const std::string& threads, UnprivilegedScan* out) {
        out->log = host_of("unpriv-log/" + rel + threads + ".log");
        std::vector<std::string> argv =
            as_unprivileged({engine_host(), "scan", program_of(rel), out->log});
        if (argv.empty()) return false;
        setenv("KARU3_SCAN_THREADS", threads.c_str(), 1);
        ChildProcess child = start_child(argv);
        unsetenv("KARU3_SCAN_THREADS");
        for (std::string l; !(l = read_line(&child)).empty();)
            out->lines.push_back(l);
        EXPECT_EQ(finish_child(&child), 0);
        return true;
    };
    const char* thread_counts[] = {"1", "4"};
    UnprivilegedScan locked[2], ro[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(std::string(thread_counts[k]) + " threads");
        if (!scan("locked", thread_counts[k], &locked[k]))
            GTEST_SKIP() << "root without setpriv cannot drop its rights";
        std::vector<std::string> lines = locked[k].lines;
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "root files=1 bytes=100 children=2");
        std::sort(lines.begin() + 1, lines.end());
        EXPECT_EQ(lines[1], "child closed files=0 bytes=0 children=0");
        EXPECT_EQ(lines[2], "child open files=1 bytes=100 children=0");
        log_path = locked[k].log;
        EXPECT_EQ(search_errors(), std::vector<long>{ERROR_ACCESS_DENIED});
        std::string text = read_file(locked[k].log);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;

        ASSERT_TRUE(scan("ro", thread_counts[k], &ro[k]));
        ASSERT_FALSE(ro[k].lines.empty());
        EXPECT_EQ(ro[k].lines[0], "root files=3 bytes=600 children=3");
        log_path = ro[k].log;
        EXPECT_EQ(search_errors(), (std::vector<long>{ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED}));
    }
    EXPECT_EQ(locked[1].lines, locked[0].lines);
    EXPECT_EQ(read_file(locked[1].log), read_file(locked[0].log));
    EXPECT_EQ(ro[1].lines, ro[0].lines);
    EXPECT_EQ(read_file(ro[1].log), read_file(ro[0].log));
}

TEST_F(ScanFaults, DirectoriesVanishingOrChangingMidScanDoNotStopIt)
{
    for (const char* d : {"vanish/a", "vanish/b/deep", "vanish/c", "vanish/d"})
        make_dir(d);
    make_file("vanish/b/deep/f", 500);
    make_file("vanish/c/f", 600);
    make_file("vanish/d/f", 700);
    // The walk on one thread stops at the gate inside the first subdirectory: the others are
    // listed, not yet entered. (A parallel walk lists them meanwhile; see parallel_test.)
    std::string first = first_subdir("vanish");
    make_dir("vanish/" + first + "/gate");
    dos_hook_findfirst_block("gate");
    DirNode* root = nullptr;
    std::thread scan([&] { root = walk_tree(program_of("vanish").c_str()); });
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    std::vector<std::string> later;
    for (const char* d : {"a", "b", "c", "d"})
        if (d != first) later.push_back(d);
    fs::remove_all(host_of("vanish/" + later[0]));
    // Moved away, and a file takes its name.
    fs::rename(host_of("vanish/" + later[1]), host_of("vanish/renamed"));
    make_file("vanish/" + later[1], 4000);
    make_file("vanish/" + later[2] + "/new", 50);
    dos_hook_findfirst_block(nullptr);
    scan.join();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(sums_hold(root));
    ASSERT_EQ(root->child_count, 4u);
    EXPECT_EQ(child_named(root, later[0])->tree_files, 0u);
    EXPECT_EQ(child_named(root, later[1])->tree_files, 0u);
    EXPECT_EQ(root->own_files, 0u) << "the file in the directory's place was counted";
    EXPECT_EQ(child_named(root, later[2])->own_files, 2u) << "a change before the entry counts";
    EXPECT_EQ(search_errors().size(), 2u);
    for (long code : search_errors())
        EXPECT_NE(code, (long)ERROR_NO_MORE_FILES);
    free_tree(root);
}

// A search that fails at once, half-way through the listing, or at one entry's figures: the
// directory keeps what was handed out before, the failure is traced with its code, and the
// scan goes on with the directories after it, on one thread and on four.
TEST_F(ScanFaults, ASearchFailingAtOnceHalfwayOrAtOneEntryKeepsWhatItCountedAndGoesOn)
{
    make_dir("fail/half/sub");
    for (int i = 0; i < 10; ++i)
        make_file("fail/half/f" + std::to_string(i), 10);
    make_file("fail/half/sub/x", 1000);
    make_dir("fail/after/deeper");
    make_file("fail/after/deeper/y", 777);
    enum Where { FIRST, NEXT, ENTRY };
    struct Case {
        const char* what;
        Where where;
        int err;
        APIRET rc;
    } cases[] = {
        {"EIO at once", FIRST, EIO, ERROR_GEN_FAILURE},
        {"EACCES at once", FIRST, EACCES, ERROR_ACCESS_DENIED},
        {"ENOMEM at once", FIRST, ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {"EIO half-way", NEXT, EIO, ERROR_GEN_FAILURE},
        {"EACCES half-way", NEXT, EACCES, ERROR_ACCESS_DENIED},
        {"ENOMEM half-way", NEXT, ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {"EIO at one entry", ENTRY, EIO, ERROR_GEN_FAILURE},
        {"ENOMEM at one entry", ENTRY, ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (ULONG threads : {1u, 4u}) {
        Scan_Threads = threads;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            dos_hooks_reset();
            if (c.where == ENTRY)
                dos_hook_fstatat_fail("f5", c.err);
            else
                dos_hook_findnext_fail("half", c.where == FIRST ? 0 : 4, c.err);
            std::remove(log_path.c_str());
            DirNode* root = Pfad_Lesen(program_of("fail").c_str());
            ASSERT_NE(root, nullptr) << "a failed search ended the whole scan";
            EXPECT_TRUE(sums_hold(root));
            const DirNode* half = child_named(root, "half");
            const DirNode* after = child_named(root, "after");
            ASSERT_TRUE(half && after);
            EXPECT_EQ(after->tree_bytes, 777u) << "the scan did not go on";
            EXPECT_EQ(half->own_bytes, half->own_files * 10);
            uint64_t listed = half->own_files + half->child_count;
            uint64_t at_most = c.where == FIRST ? 0 : c.where == NEXT ? 4 : 10;
            EXPECT_LE(listed, at_most);
            if (c.where == NEXT) {
                EXPECT_EQ(listed, 4u);
            }
            EXPECT_EQ(search_errors(), std::vector<long>{(long)c.rc});
            free_tree(root);
        }
    }
}

struct StoppableScan {
    std::string path;
    std::atomic<int> done{0};
    DirNode* result = reinterpret_cast<DirNode*>(1);
};

static void scan_thread(void* arg)
{
    StoppableScan* s = (StoppableScan*)arg;
    s->result = Pfad_Lesen(s->path.c_str());
    s->done = 1;
}

TEST_F(ScanFaults, AStoppedScanLeavesNothing)
{
    make_dir("stop/x/y");
    make_file("stop/x/y/f", 10);
    std::string first = first_subdir("stop");
    make_dir("stop/" + first + "/gate");
    for (ULONG threads : {1u, 4u}) {
        Scan_Threads = threads;
        dos_hook_findfirst_block("gate");
        StoppableScan s;
        s.path = program_of("stop");
        int tid = _beginthread(scan_thread, nullptr, 18192, &s);
        ASSERT_NE(tid, -1);
        ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
        DosKillThread((TID)tid);
        dos_hook_findfirst_block(nullptr);
        ASSERT_TRUE(wait_until([&] { return s.done == 1; }));
        EXPECT_EQ(s.result, nullptr) << threads << " threads";
    }
    Scan_Threads = 0;
}

class ScanProgress : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(DosCreateEventSem("\\SEM32\\KARU3_PG_TEST", &sem_pfad_gefunden, 0, FALSE), 0u);
        // Ten directories in a chain, one file of the same size in each.
        std::string rel = "prog";
        for (int i = 0; i < 10; ++i) {
            make_dir(rel);
            make_file(rel + "/f", 8192);
            rel += "/d";
        }
        struct stat st;
        ASSERT_EQ(lstat(host_of("prog/f").c_str(), &st), 0);
        alloc = (uint64_t)st.st_blocks * 512;
        ASSERT_GT(alloc, 0u);
    }
    void TearDown() override
    {
        Scan_Threads = 0;
        DosCloseEventSem(sem_pfad_gefunden);
    }
    // Scans with the given used bytes of the drive; returns the posts of the progress semaphore.
    ULONG scan_posts(uint64_t used)
    {
        ULONG posts = 0;
        DosResetEventSem(sem_pfad_gefunden, &posts);
        scanned_bytes = 0;
        drive_used = used;
        progress_posted = 0;
        DirNode* root = Pfad_Lesen(program_of("prog").c_str());
        EXPECT_NE(root, nullptr);
        EXPECT_EQ(scanned_bytes, 10 * alloc);
        free_tree(root);
        posts = 0;
        DosResetEventSem(sem_pfad_gefunden, &posts);
        return posts;
    }
    uint64_t alloc = 0;
};

// The same posts from the walk on one thread and from the parallel walk, whose listings are
// replayed in walk order.
TEST_F(ScanProgress, OnePostPerChangeOfThePercentage)
{
    for (ULONG threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Scan_Threads = threads;
        // Entering directory k has seen k files: 0, 10, ... 90 percent.
        EXPECT_EQ(scan_posts(10 * alloc), 9u);
        EXPECT_EQ(progress_percent, 90);
        // Twenty directories' worth of used bytes: 0, 5, ... 45.
        EXPECT_EQ(scan_posts(20 * alloc), 9u);
        EXPECT_EQ(progress_percent, 45);
        // Half a percent per directory: 0, 0, 1, 1, ... 4.
        EXPECT_EQ(scan_posts(200 * alloc), 4u);
        EXPECT_EQ(progress_percent, 4);
    }
}

TEST_F(ScanProgress, AboveOneHundredAndWithoutUsedBytes)
{
    for (ULONG threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Scan_Threads = threads;
        EXPECT_EQ(scan_posts(alloc), 9u);
        EXPECT_EQ(progress_percent, 900) << "more found than the drive reported is passed on";
        EXPECT_EQ(scan_posts(0), 1u) << "every value is 100";
        EXPECT_EQ(progress_percent, 100);
    }
}
