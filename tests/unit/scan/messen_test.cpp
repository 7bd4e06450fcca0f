// The measuring thread: requests, publication, stops, and extraction during publication.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dos.h"
#include "platform/dos/dos_hooks.h"
#include "platform/win.h"
#include "platform/win/win_test.h"
#include "scan/lesedir.h"
#include "scan/scanner.h"
#include "shell/globals.h"
#include "shell/semaphor.h"
#include "shell/threads.h"
#include "tests/program/engine_process.h"
#include "tests/unit/scan/scan_fixture.h"

// Runs messen as a thread on a small drive and checks it from outside. The fixture starts a new
// thread for each test; the test posts sem_messen to ask for a scan, waits for sem_torte and reads
// the tree published in tree_root. The semaphores and paths are globals shared by test and thread,
// so SetUp prepares them before the thread starts, and TearDown waits for a running scan to end.
// Where timing matters, a test holds the scan in the gate directory, acts, and opens the gate
// again.
class Messen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // One instance per process; a test starts with nothing posted.
        if (!sem_messen) ASSERT_EQ(init_semaphore(), 0u);
        // The semaphores outlive a test, so a post left over from the last one could start a scan
        // nobody asked for or end a wait too early.
        for (HEV sem : {sem_torte, sem_messen, sem_pfad_gefunden}) {
            ULONG posts;
            DosResetEventSem(sem, &posts);
        }
        make_dir("msn/a/b");
        make_dir("msn/c");
        make_file("msn/a/b/f", 3000);
        make_file("msn/c/g", 4000);
        // The first directory a scan enters holds the gate, where a test may hold the scan.
        make_dir("msn/" + host_figures(host_of("msn")).subdirs.at(0) + "/gate");
        set_path(Pfad_Messen, program_of("msn"));
        thread_args.measure_path = &Pfad_Messen;
        thread_args.display_path = &Pfad_Anzeige;
        // Emptied before the thread starts, so that a tree found later can only come from this
        // test's thread.
        tree_root.store(nullptr);
        int tid = _beginthread(messen, nullptr, 18192, &thread_args);
        ASSERT_NE(tid, -1);
        thread_args.tid_messen = (TID)tid;
    }
    // The hooks go first, since a failed test may have left the gate closed; then the thread is
    // told to stop, and the wait keeps its scan from running on into the next test's setup.
    void TearDown() override
    {
        dos_hooks_reset();
        DosKillThread(thread_args.tid_messen);
        wait_until([] { return messen_scanning == 0; });
    }
    // Waits until messen has been idle for a while; false when it never settles.
    static bool settled()
    {
        // Any poll that sees a scan sets quiet back to 0, so 30 idle polls in a row are needed.
        // With a scan seen in the first 5 polls, quiet reaches 300 at the 35th. The long idle
        // stretch also bridges the gap between two scans, and 1000 polls are the limit.
        for (int quiet = 0, waited = 0; waited < 10000; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            quiet = messen_scanning ? 0 : quiet + 10;
            if (quiet >= 300) return true;
        }
        return false;
    }
    // Reading the count also clears it: the result is the number of posts since the last reset,
    // and the next wait on sem_torte needs a new post.
    static ULONG torte_posts()
    {
        ULONG posts = 0;
        DosResetEventSem(sem_torte, &posts);
        return posts;
    }
};

TEST_F(Messen, ARequestPublishesTheTreeAndPostsTheDrawing)
{
    ASSERT_EQ(DosPostEventSem(sem_messen), 0u);
    ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u);
    std::shared_ptr<const DirTree> tree = tree_root.load();
    ASSERT_TRUE(tree);
    EXPECT_STREQ(tree->root->name, "T:\\msn");
    // The two files of the fixture, 3000 + 4000; directories add nothing of their own.
    EXPECT_EQ(tree->root->tree_bytes, 7000u);
    EXPECT_EQ(progress_percent, 100);
    ULONG progress_posts = 0;
    EXPECT_EQ(DosResetEventSem(sem_pfad_gefunden, &progress_posts), 0u);
    EXPECT_GE(progress_posts, 1u);
    EXPECT_EQ(drive_used, drive_used_bytes(20)) << "T: is disk 20";
}

TEST_F(Messen, RequestsDuringAScanGiveExactlyOneMore)
{
    dos_hook_findfirst_block("gate");
    ASSERT_EQ(DosPostEventSem(sem_messen), 0u);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    DosPostEventSem(sem_messen);
    DosPostEventSem(sem_messen);
    // A change of the drive during a scan is taken up by the next one.
    set_path(Pfad_Messen, program_of("msn/c"));
    dos_hook_findfirst_block(nullptr);
    // The count is read only after the thread has settled; read after the first post, it would
    // miss a second or third scan.
    ASSERT_TRUE(settled());
    EXPECT_EQ(torte_posts(), 2u);
    EXPECT_STREQ(tree_root.load()->root->name, "T:\\msn\\c");
    EXPECT_EQ(tree_root.load()->root->tree_bytes, 4000u);
}

TEST_F(Messen, AStoppedScanPublishesNothing)
{
    dos_hook_findfirst_block("gate");
    DosPostEventSem(sem_messen);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    DosKillThread(thread_args.tid_messen);
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(wait_until([] { return messen_scanning == 0; }));
    EXPECT_FALSE(tree_root.load());
    ULONG posts = 0;
    // ERROR_ALREADY_RESET means that sem_torte was not posted since SetUp cleared it.
    EXPECT_EQ(DosResetEventSem(sem_torte, &posts), (ULONG)ERROR_ALREADY_RESET);
}

TEST_F(Messen, StopThreadsLeavesAScanStuckInTheKernelBehind)
{
    dos_hook_findfirst_block("gate");
    DosPostEventSem(sem_messen);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    auto start = std::chrono::steady_clock::now();
    stop_threads();
    auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_GE(spent, std::chrono::milliseconds(250));
    EXPECT_LT(spent, std::chrono::milliseconds(1000));
    // The scan is still caught in its search when stop_threads returns; only the opened gate lets
    // it end, and even then it must not publish.
    EXPECT_EQ(messen_scanning, 1);
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(wait_until([] { return messen_scanning == 0; }));
    EXPECT_FALSE(tree_root.load());
}

TEST_F(Messen, StopThreadsReturnsAtOnceWhenIdle)
{
    auto start = std::chrono::steady_clock::now();
    stop_threads();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // The stopped thread serves no more requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DosPostEventSem(sem_messen);
    // A scan that does not come cannot be waited for, so the test allows one 200 ms to show
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(tree_root.load());
}

TEST_F(Messen, UsedBytesOfTheDriveLetterOrOfTheCurrentDrive)
{
    struct Case {
        std::string path;
        ULONG disk;
    } cases[] = {{program_of("msn"), 20}, {"t:\\msn", 0}};
    for (const Case& c : cases) {
        set_path(Pfad_Messen, c.path);
        // Without this reset the wait for the second path would end on the post of the first, and
        // the old results would be checked.
        torte_posts();
        DosPostEventSem(sem_messen);
        ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u) << c.path;
        EXPECT_EQ(drive_used, drive_used_bytes(c.disk)) << c.path;
        EXPECT_EQ(tree_root.load()->root->tree_bytes, 7000u) << "the scan walks " << c.path;
    }
}

static std::atomic<int> print_commands{0};

static MRESULT print_counter(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 221 && mp2 == MPVOID) ++print_commands;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Messen, WithAutoPrintEveryCompletedScanSendsThePrintCommand)
{
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "PrintCounter", print_counter, 0, 0));
    HWND client = WinCreateWindow(HWND_OBJECT, "PrintCounter", "", 0, 0, 0, 0, 0, NULLHANDLE,
                                  HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(client, 0u);
    thread_args.hwnd_client = client;
    auto_print = 1;
    for (int scan = 1; scan <= 2; ++scan) {
        DosPostEventSem(sem_messen);
        ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u);
        torte_posts();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The command may arrive after the post of sem_torte, so messages are processed in short
        // turns until it is counted or the time is up.
        while (print_commands < scan && std::chrono::steady_clock::now() < until)
            win_test_process_for(10);
        EXPECT_EQ(print_commands, scan);
    }
    auto_print = 0;
    WinDestroyWindow(client);
    WinDestroyMsgQueue(queue);
}
