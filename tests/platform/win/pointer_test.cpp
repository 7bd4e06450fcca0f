// Pointers from resources and the system, the pointer shown, beeps and the end of the process
// from a worker, carried out on the window thread.
#include <thread>

#include "platform/dos.h"
#include "tests/platform/win/fixture.h"

TEST(WinLoadPointer, ImageAndHotSpotComeFromTheResource)
{
    gui_start();
    WinSetResources(fixture_resources());
    HPOINTER p = WinLoadPointer(HWND_DESKTOP, 0, 43);
    ASSERT_TRUE(p);
    POINTL hot;
    ASSERT_TRUE(win_test_pointer_hotspot(p, &hot));
    EXPECT_EQ(hot.x, 3);
    EXPECT_EQ(hot.y, 27);
    // Rows are given top first; PM y counts from the bottom.
    EXPECT_EQ(win_test_pointer_pixel(p, 0, 31), 0x0000FF);
    EXPECT_EQ(win_test_pointer_pixel(p, 5, 26), 0xFF0000);
    EXPECT_EQ(win_test_pointer_pixel(p, 5, 5), -1);  // transparent
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 44), 0u);
    EXPECT_TRUE(WinFreeFileIcon(p));
    EXPECT_FALSE(WinFreeFileIcon(p));
}

TEST(WinSetPointer, ShowsThePointerAndTheDefaultProcedureShowsTheArrow)
{
    TestWindow w = fixture_window();
    HPOINTER arrow = WinQueryPointer(HWND_DESKTOP);
    EXPECT_EQ(arrow, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    EXPECT_EQ(wait, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    EXPECT_NE(wait, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, TRUE));
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, wait));
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), wait);
    EXPECT_EQ(win_test_shown_pointer(), wait);
    EXPECT_FALSE(WinSetPointer(w.client, wait));
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0x5555));
    EXPECT_EQ(win_test_cursor(w.client, nullptr), SPTR_WAIT);
    EXPECT_FALSE(WinFreeFileIcon(wait));  // the system's own stays
    HPOINTER root = WinLoadPointer(HWND_DESKTOP, 0, 43);
    ASSERT_TRUE(WinSetPointer(HWND_DESKTOP, root));
    POINTL hot{0, 0};
    EXPECT_EQ(win_test_cursor(w.client, &hot), 0);
    EXPECT_EQ(hot.x, 3);
    EXPECT_EQ(hot.y, 27);
    // A mouse move the client leaves to the default brings the arrow back.
    win_test_move(w.client, 20, 20);
    win_test_process();
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
    EXPECT_EQ(win_test_cursor(w.client, nullptr), SPTR_ARROW);
}

TEST(DosBeep, FromAWorkerSoundsOnTheWindowThread)
{
    ASSERT_TRUE(fixture_window().frame);
    ULONG before = win_test_beep_count();
    std::thread t([] { DosBeep(440, 300); });
    t.join();
    win_test_process();
    EXPECT_EQ(win_test_beep_count(), before + 1);
}

TEST(DosExitDeathTest, FromAWorkerEndsTheProcessFromTheWindowThreadWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fixture_window();
            std::thread t([] { DosExit(EXIT_PROCESS, 3); });
            t.detach();
            QMSG q;
            while (WinGetMsg(gui_start(), &q, 0, 0, 0))
                WinDispatchMsg(gui_start(), &q);
            _exit(9);  // the loop must not end by itself
        },
        testing::ExitedWithCode(3), "");
}
