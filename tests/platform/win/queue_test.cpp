// The message queue: posts from several threads, cross-thread sends, WM_QUIT, gone windows.
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "tests/platform/win/fixture.h"

// Checks how messages travel from a poster, sender or timer to a window procedure and what stops
// them. The tests open a fixture window, name the messages to record with gui_watch, run the queue
// with WinGetMsg or win_test_process, and then read gui_messages. The test for cross-thread sends
// uses remember_thread instead, which leaves its thread here for the comparison at the end.
static std::thread::id proc_thread;

// Doubles mp1 for WM_USER + 1, so 21 comes back as 42, and answers everything else with null
// without passing it on.
static MRESULT remember_thread(HWND, ULONG msg, MPARAM mp1, MPARAM)
{
    if (msg == WM_USER + 1) {
        proc_thread = std::this_thread::get_id();
        return MRFROMLONG(LONGFROMMP(mp1) * 2);
    }
    return nullptr;
}

TEST(WinPostMsg, MessagesFromSeveralThreadsArriveInOrderPerPoster)
{
    TestWindow w = fixture_window();
    ASSERT_TRUE(w.client);
    gui_watch({WM_USER});
    const int threads = 4, each = 400;
    // Holds the posters back until all four threads exist, so that their posts can mix.
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; t++)
        posters.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            // mp1 carries the running number in its low half and the poster in its high half: the
            // sixth post of poster 2 is (5, 2).
            for (int i = 0; i < each; i++)
                ASSERT_TRUE(WinPostMsg(w.client, WM_USER, MPFROM2SHORT(i, t), nullptr));
        });
    go = true;
    // The loop blocks in WinGetMsg while the posters run; each post must wake it.
    QMSG q;
    int got = 0;
    // The count is tested first: after message 1600 another WinGetMsg would wait on a queue that
    // no poster fills any more.
    while (got < threads * each && WinGetMsg(gui_start(), &q, 0, 0, 0)) {
        WinDispatchMsg(gui_start(), &q);
        if (q.msg == WM_USER) got++;
    }
    for (auto& p : posters)
        p.join();
    std::map<int, int> next;
    ASSERT_EQ(gui_messages.size(), (size_t)threads * each);
    for (auto& r : gui_messages) {
        int t = SHORT2FROMMP(r.mp1), i = SHORT1FROMMP(r.mp1);
        // Order holds per poster only. A missing key in next starts at 0, so each poster's first
        // number must be 0; how the four mix is left open.
        ASSERT_EQ(i, next[t]) << "poster " << t;
        next[t]++;
        EXPECT_TRUE(r.posted);
    }
}

TEST(WinGetMsg, ReturnsFalseOnQuitAfterWhatWasPostedBefore)
{
    TestWindow w = fixture_window();
    // Takes out what creating the window queued, so that the first WinGetMsg below gets the post
    // with 1.
    win_test_process();
    gui_messages.clear();
    gui_watch({WM_USER});
    WinPostMsg(w.client, WM_USER, MPFROMLONG(1), nullptr);
    WinPostMsg(w.client, WM_QUIT, nullptr, nullptr);
    WinPostMsg(w.client, WM_USER, MPFROMLONG(2), nullptr);
    QMSG q;
    ASSERT_TRUE(WinGetMsg(gui_start(), &q, 0, 0, 0));
    EXPECT_EQ(q.msg, (ULONG)WM_USER);
    WinDispatchMsg(gui_start(), &q);
    EXPECT_FALSE(WinGetMsg(gui_start(), &q, 0, 0, 0));
    EXPECT_EQ(q.msg, (ULONG)WM_QUIT);
    // The post with 2 stands behind the quit and is not fetched.
    ASSERT_EQ(gui_messages.size(), 1u);
    EXPECT_EQ(LONGFROMMP(gui_messages[0].mp1), 1u);
}

TEST(WinSendMsg, FromAWorkerRunsOnTheWindowThreadAndReturnsTheResult)
{
    TestWindow w = fixture_window(50, 60, 300, 200, remember_thread);
    std::atomic<ULONG> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = LONGFROMMR(WinSendMsg(w.client, WM_USER + 1, MPFROMLONG(21), nullptr));
        done = true;
    });
    QMSG q;
    // The send waits for this thread to run the procedure, so the queue must be served until done
    // is set; joining first would leave both threads waiting.
    while (!done) {
        win_test_process();
        std::this_thread::yield();
    }
    worker.join();
    (void)q;
    EXPECT_EQ(result.load(), 42u);
    EXPECT_EQ(proc_thread, std::this_thread::get_id());
}

TEST(WinPostMsg, AWindowThatIsGoneGetsNothing)
{
    TestWindow w = fixture_window();
    gui_watch({WM_USER});
    WinPostMsg(w.client, WM_USER, nullptr, nullptr);
    HWND client = w.client;
    ASSERT_TRUE(WinDestroyWindow(w.frame));
    EXPECT_FALSE(WinPostMsg(client, WM_USER, nullptr, nullptr));
    EXPECT_EQ(WinGetLastError(gui_start()), (ERRORID)PMERR_INVALID_HWND);
    win_test_process();
    EXPECT_TRUE(gui_messages.empty());
    // The quit a closing window posts to itself still ends the loop.
    TestWindow v = fixture_window();
    WinPostMsg(v.client, WM_QUIT, nullptr, nullptr);
    WinDestroyWindow(v.frame);
    QMSG q;
    EXPECT_FALSE(WinGetMsg(gui_start(), &q, 0, 0, 0));
}

// A timer posts WM_TIMER with its id at its period while the loop runs, keeps at most one in
// the queue while nobody takes it, and is silent once stopped or once its window is gone.
TEST(WinStartTimer, PostsAtItsPeriodOneAtATimeUntilStopped)
{
    TestWindow w = fixture_window();
    win_test_process();
    gui_watch({WM_TIMER});
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(WinStartTimer(gui_start(), w.client, 7, 50), 7u);
    while (gui_messages.empty() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        win_test_process_for(5);
    auto first = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(gui_messages.size(), 1u);
    EXPECT_GE(first, std::chrono::milliseconds(45));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 7);
    EXPECT_TRUE(gui_messages[0].posted);
    win_test_process_for(400);
    // 400 ms hold about eight periods, nine messages with the first; the wide bounds leave room
    // for a loaded machine.
    EXPECT_GE(gui_messages.size(), 3u);
    EXPECT_LE(gui_messages.size(), 10u);

    // Nobody takes the messages for a while: one waits, not one per period.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Starts the record afresh: at least three messages were in it, and exactly one is expected
    // next.
    gui_watch({WM_TIMER});
    win_test_process();
    EXPECT_EQ(gui_messages.size(), 1u);

    EXPECT_TRUE(WinStopTimer(gui_start(), w.client, 7));
    EXPECT_FALSE(WinStopTimer(gui_start(), w.client, 7));
    gui_watch({WM_TIMER});
    win_test_process_for(200);
    EXPECT_TRUE(gui_messages.empty());

    ASSERT_EQ(WinStartTimer(gui_start(), w.client, 8, 20), 8u);
    HWND client = w.client;
    ASSERT_TRUE(WinDestroyWindow(w.frame));
    win_test_process_for(100);
    EXPECT_TRUE(gui_messages.empty());
    EXPECT_EQ(WinStartTimer(gui_start(), client, 9, 20), 0u);
    // The window is alive here, so the refusal is for the id 0.
    EXPECT_EQ(WinStartTimer(gui_start(), TestWindow(fixture_window()).client, 0, 20), 0u);
}
