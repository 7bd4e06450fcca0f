// Painting: WM_PAINT for exposure and resize only, drawing from threads while the window
// resizes, and no drawing into a window that is gone.
#include <atomic>
#include <thread>

#include "platform/gpi.h"
#include "tests/platform/win/fixture.h"

// Checks when WM_PAINT reaches the client and what drawing from several threads leaves in the
// window. The fill helper draws a solid colour over the whole window through a presentation space
// of its own, on whichever thread calls it. The first tests compare the recorded WM_PAINT messages
// after drawing, resizing, hiding and invalidating. The last two let a worker draw without pause
// while the window thread resizes or destroys the window, with atomic flags and counters as the
// only link between the threads.
static void fill(HWND hwnd, ULONG rgb)
{
    HPS hps = WinGetPS(hwnd);
    ASSERT_TRUE(hps);
    // Switches the space to RGB, so that the colour passed to WinFillRect is read as 0xRRGGBB and
    // not as a colour index.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, rgb);
    WinReleasePS(hps);
}

TEST(Painting, ComesForResizeAndExposureNeverForTheProgramsOwnDrawing)
{
    TestWindow w = fixture_window(40, 40, 300, 200);
    gui_watch({WM_PAINT});
    // Drawing on the window thread and on another one shows, and asks for no WM_PAINT.
    fill(w.client, 0xFF0000);
    std::thread t([&] { fill(w.client, 0x0000FF); });
    // The window thread waits here and handles no messages, so the worker's drawing must be able
    // to finish without its help.
    t.join();
    win_test_process();
    EXPECT_TRUE(gui_sequence_is(w.client, {}));
    // The worker filled last, so its blue must have replaced the red.
    EXPECT_EQ(gui_pixel(w.client, 10, 10), 0x0000FF);

    struct {
        const char* what;
        void (*act)(TestWindow& w);
    } causes[] = {
        {"WinSetWindowPos",
         [](TestWindow& w) { WinSetWindowPos(w.frame, 0, 0, 0, 360, 240, SWP_SIZE); }},
        {"desktop resize", [](TestWindow& w) { win_test_desktop_resize(w.frame, 280, 190); }},
        {"restore from minimised",
         [](TestWindow& w) {
             WinSetWindowPos(w.frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
             win_test_process();
             WinSetWindowPos(w.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
         }},
        {"shown again",
         [](TestWindow& w) {
             // Hiding and showing follow each other with no processing between them and must still
             // add up to a single WM_PAINT.
             WinShowWindow(w.frame, FALSE);
             WinShowWindow(w.frame, TRUE);
         }},
        {"WinInvalidateRect", [](TestWindow& w) { WinInvalidateRect(w.client, nullptr, FALSE); }},
        {"WinInvalidateRegion", [](TestWindow& w) { WinInvalidateRegion(w.frame, 0, TRUE); }},
        {"WinInvalidateRect from a worker",
         [](TestWindow& w) {
             std::thread t([&] { WinInvalidateRect(w.client, nullptr, FALSE); });
             t.join();
         }},
    };
    for (auto& c : causes) {
        gui_watch({WM_PAINT});
        c.act(w);
        win_test_process();
        EXPECT_TRUE(gui_sequence_is(w.client, {{WM_PAINT, posted}})) << c.what;
    }
}

static int paints = 0;

static MRESULT lazy_proc(HWND, ULONG msg, MPARAM, MPARAM)
{
    // Returning without validating anything leaves the invalid area unanswered, which is the case
    // the test below needs.
    if (msg == WM_PAINT) paints++;  // neither WinBeginPaint nor the default
    return nullptr;
}

TEST(Painting, AHiddenOrMinimisedWindowPaintsWhenItShowsAgain)
{
    TestWindow w = fixture_window(40, 40, 300, 200);
    struct {
        const char* what;
        ULONG hide, show;
    } cases[] = {{"hidden", SWP_HIDE, SWP_SHOW}, {"minimised", SWP_MINIMIZE, SWP_RESTORE}};
    for (auto& c : cases) {
        // The window is hidden before the watch starts. The invalidation that follows must be
        // remembered, not dropped: nothing comes while the window is out of sight, and one
        // WM_PAINT comes when it shows again.
        WinSetWindowPos(w.frame, 0, 0, 0, 0, 0, c.hide);
        win_test_process();
        gui_watch({WM_PAINT});
        WinInvalidateRect(w.client, nullptr, FALSE);
        win_test_process();
        EXPECT_TRUE(gui_sequence_is(w.client, {})) << c.what;
        WinSetWindowPos(w.frame, 0, 0, 0, 0, 0, c.show);
        win_test_process();
        EXPECT_TRUE(gui_sequence_is(w.client, {{WM_PAINT, posted}})) << c.what;
    }
}

TEST(Painting, AnUnansweredPaintDoesNotComeBackForEver)
{
    TestWindow w = fixture_window(40, 40, 300, 200, lazy_proc);
    // Reset after the window is made, so that a paint during its creation isn't counted.
    paints = 0;
    WinInvalidateRect(w.client, nullptr, FALSE);
    win_test_process();
    EXPECT_EQ(paints, 1);
}

TEST(WinGetPS, AWorkerDrawsWhileTheWindowResizesAndThePictureStaysWhole)
{
    TestWindow w = fixture_window(40, 40, 300, 200);
    std::atomic<bool> stop{false};
    std::atomic<int> fills{0};
    std::thread worker([&] {
        // Held for the thread's life, as the progress thread holds its space.
        HPS hps = WinGetPS(w.client);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        while (!stop) {
            RECTL r;
            WinQueryWindowRect(w.client, &r);
            // The colour alternates with the count, and the rectangle is queried afresh because
            // the size may have changed since the last fill.
            WinFillRect(hps, &r, fills % 2 ? 0x00FF00 : 0xFF00FF);
            fills++;
        }
        WinReleasePS(hps);
    });
    for (int i = 0; i < 40; i++) {
        // The steps 37 and 53 jump through widths 200 to 399 and heights 150 to 299, so the window
        // both grows and shrinks: i = 5 gives 385 by 265, i = 6 gives 222 by 168.
        WinSetWindowPos(w.frame, 0, 0, 0, 200 + (i * 37) % 200, 150 + (i * 53) % 150, SWP_SIZE);
        win_test_process();
    }
    stop = true;
    worker.join();
    EXPECT_GT(fills.load(), 40);
    // Only after the worker has been joined can one colour be expected everywhere.
    fill(w.client, 0x123456);
    win_test_process();
    RECTL r;
    WinQueryWindowRect(w.client, &r);
    // Samples at every fifth pixel, rounded up: a width of 202 gives (202 + 4) / 5 = 41 columns, 0
    // to 200. All must match, so a strip lost in resizing would show.
    LONG total = ((r.xRight + 4) / 5) * ((r.yTop + 4) / 5);
    EXPECT_EQ(gui_count_colour(w.client, r, 0x123456, 5), total);
}

TEST(WinGetPS, NothingIsDrawnIntoAWindowThatIsGone)
{
    TestWindow w = fixture_window(40, 40, 300, 200);
    std::atomic<bool> destroyed{false}, stop{false};
    std::atomic<int> after{0};
    std::thread worker([&] {
        HPS hps = WinGetPS(w.client);
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL r{0, 0, 50, 50};
        while (!stop) {
            // The flag is read before the fill. A fill that began before the destruction was
            // complete may still succeed, and reading the flag afterwards would count it wrongly.
            bool gone = destroyed;
            BOOL ok = WinFillRect(hps, &r, 0xFF0000);
            if (gone && ok) after++;
        }
        WinReleasePS(hps);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The handle is kept to show below that a destroyed window yields no presentation space.
    HWND client = w.client;
    WinDestroyWindow(w.frame);
    destroyed = true;
    // Gives the worker time to try fills after the destruction; without it the loop might stop
    // before a single one was counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    worker.join();
    EXPECT_EQ(after.load(), 0);
    EXPECT_EQ(WinGetPS(client), 0u);
    win_test_process();
}
