// The measuring thread: requests, publication, stops, and extraction during publication.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dos.h"
#include "platform/dos/kit/dos_hooks.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "tests/support/child.h"
#include "tests/unit/scan/messen_fixture.h"
#include "tests/unit/scan/scan_fixture.h"
#include "window/winproc.h"

// Drives the measuring thread from outside, by semaphores and globals: a post of sem_messen asks
// for a scan, a post of sem_torte tells that one is done, and the results are then read from
// tree_root, drive_used and progress_percent. Tests that act in mid-scan first close the gate and
// wait until a search is caught there, so that what follows falls into a running scan. The number
// of scan threads decides who is caught, the measuring thread itself or a listing thread, and with
// that how long stop_threads takes.
TEST_F(Messen, ARequestPublishesTheTreeAndPostsTheDrawing)
{
    ASSERT_EQ(DosPostEventSem(sem_messen), 0u);
    ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u);
    std::shared_ptr<const DirTree> tree = tree_root.load();
    ASSERT_TRUE(tree);
    EXPECT_STREQ(tree->root->name, "T:\\msn");
    EXPECT_EQ(tree->root->tree_bytes, 7000u);
    EXPECT_EQ(progress_percent, 100);
    ULONG progress_posts = 0;
    EXPECT_EQ(DosResetEventSem(sem_pfad_gefunden, &progress_posts), 0u);
    EXPECT_GE(progress_posts, 1u);
    EXPECT_EQ(drive_used, drive_used_bytes(20)) << "T: is disk 20";
}

// The held scan and one more make two posts of sem_torte: requests posted while a scan runs pile
// up in one event semaphore, and the next wake serves them together.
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
    // Only when no scan runs any more does a missing tree prove that nothing was published.
    ASSERT_TRUE(wait_until([] { return messen_scanning == 0; }));
    EXPECT_FALSE(tree_root.load());
    ULONG posts = 0;
    EXPECT_EQ(DosResetEventSem(sem_torte, &posts), (ULONG)ERROR_ALREADY_RESET);
}

// How long stop_threads takes while the scan, on `threads`, is caught in a search.
static std::chrono::steady_clock::duration stop_while_caught(ULONG threads)
{
    Scan_Threads = threads;
    dos_hook_findfirst_block("gate");
    DosPostEventSem(sem_messen);
    // EXPECT, not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a duration.
    EXPECT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    auto start = std::chrono::steady_clock::now();
    stop_threads();
    return std::chrono::steady_clock::now() - start;
}

TEST_F(Messen, StopThreadsLeavesAScanStuckInTheKernelBehind)
{
    // On one thread the measuring thread itself is caught in the search.
    auto spent = stop_while_caught(1);
    // The lower bound shows that stop_threads gave the thread time to end, the upper one that it
    // stopped waiting for it.
    EXPECT_GE(spent, std::chrono::milliseconds(250));
    EXPECT_LT(spent, std::chrono::milliseconds(1000));
    EXPECT_EQ(messen_scanning, 1);
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(wait_until([] { return messen_scanning == 0; }));
    EXPECT_FALSE(tree_root.load());
}

TEST_F(Messen, StopThreadsEndsAParallelScanWhoseListingIsStuck)
{
    // With listing threads only one of them is caught; the measuring thread ends at once.
    auto spent = stop_while_caught(4);
    EXPECT_LT(spent, std::chrono::milliseconds(250));
    EXPECT_EQ(messen_scanning, 0);
    EXPECT_EQ(dos_hook_findfirst_blocked(), 1u) << "the listing thread is still caught";
    EXPECT_FALSE(tree_root.load());
    dos_hook_findfirst_block(nullptr);
    // The caught listing thread outlives the scan, so it has to leave the search before the next
    // test uses the hooks.
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 0; }));
}

TEST_F(Messen, StopThreadsReturnsAtOnceWhenIdle)
{
    auto start = std::chrono::steady_clock::now();
    stop_threads();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // The stopped thread serves no more requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DosPostEventSem(sem_messen);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(tree_root.load());
}

TEST_F(Messen, UsedBytesOfTheDriveLetterOrOfTheCurrentDrive)
{
    struct Case {
        std::string path;
        // The disk whose used bytes are expected: T is the 20th letter, so 20; the small t gives
        // 0, the current drive, though the walk finds the same files.
        ULONG disk;
    } cases[] = {{program_of("msn"), 20}, {"t:\\msn", 0}};
    for (const Case& c : cases) {
        set_path(Pfad_Messen, c.path);
        torte_posts();
        DosPostEventSem(sem_messen);
        ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u) << c.path;
        EXPECT_EQ(drive_used, drive_used_bytes(c.disk)) << c.path;
        EXPECT_EQ(tree_root.load()->root->tree_bytes, 7000u) << "the scan walks " << c.path;
    }
}
