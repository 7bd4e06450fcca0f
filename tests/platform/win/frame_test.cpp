// Frames: maximise, minimise and restore with the restore rectangle, closing from the title
// bar and the desktop, the task list entry, and the frame's picture saved as PNG.
#include <QApplication>
#include <QImage>
#include <QMenu>

#include <string>
#include <vector>

#include "platform/gpi.h"
#include "tests/support/env.h"

#include "tests/platform/win/fixture.h"

// Drives real frames through the title bar, the system menu and direct calls, and checks the
// state, messages and pictures that result. Tests open their frame with fixture_window, act on it
// and let win_test_process handle the pending events before they look at the outcome. The tests on
// maximising and minimising compare the restore rectangle, which has to survive those changes.
// Positions count from the bottom left of the screen, with y growing upwards. The menu test also
// changes LANG for the whole process and sets it back at its end.
static void expect_restore(HWND frame, LONG x, LONG y, LONG cx, LONG cy)
{
    EXPECT_EQ(WinQueryWindowLong(frame, QWS_XRESTORE), x);
    EXPECT_EQ(WinQueryWindowLong(frame, QWS_YRESTORE), y);
    EXPECT_EQ(WinQueryWindowLong(frame, QWS_CXRESTORE), cx);
    EXPECT_EQ(WinQueryWindowLong(frame, QWS_CYRESTORE), cy);
}

TEST(WinQueryWindowPos, MaximisedFrameKeepsItsRestoreRectangle)
{
    TestWindow w = fixture_window(40, 50, 320, 210);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(w.frame, &swp));
    EXPECT_EQ(swp.fl & (SWP_MAXIMIZE | SWP_MINIMIZE), 0u);
    EXPECT_EQ(swp.x, 40);
    EXPECT_EQ(swp.y, 50);
    // Through the title bar's button, as the user does it.
    ASSERT_TRUE(win_test_titlebar_button(w.frame, SC_MAXIMIZE));
    win_test_process();
    ASSERT_TRUE(WinQueryWindowPos(w.frame, &swp));
    EXPECT_TRUE(swp.fl & SWP_MAXIMIZE);
    EXPECT_EQ(swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_EQ(swp.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    expect_restore(w.frame, 40, 50, 320, 210);
    // The same field read as a 16-bit word, which agrees as long as the value fits.
    EXPECT_EQ(WinQueryWindowUShort(w.frame, QWS_CXRESTORE), 320);
    // A move while maximised changes where it returns to, not where it is.
    WinSetWindowPos(w.frame, 0, 70, 80, 0, 0, SWP_MOVE);
    // SWP_MOVE alone changes the corner, and the size of 320 by 210 stays as it was.
    expect_restore(w.frame, 70, 80, 320, 210);
    // The zeros do not count as a position or size here: the frame goes back to its stored
    // rectangle, now at 70.
    WinSetWindowPos(w.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
    win_test_process();
    ASSERT_TRUE(WinQueryWindowPos(w.frame, &swp));
    EXPECT_EQ(swp.fl & SWP_MAXIMIZE, 0u);
    EXPECT_EQ(swp.x, 70);
    EXPECT_EQ(swp.cx, 320);
}

TEST(WinQueryWindowPos, TitleDoubleClickMaximisesAndMinimiseIsReported)
{
    TestWindow w = fixture_window(40, 50, 320, 210);
    HWND tb = WinWindowFromID(w.frame, FID_TITLEBAR);
    RECTL r;
    WinQueryWindowRect(tb, &r);
    // The middle of the title bar keeps clear of the system menu at its left end and of the
    // buttons.
    ASSERT_TRUE(win_test_double_click(tb, r.xRight / 2, r.yTop / 2, 1));
    win_test_process();
    SWP swp;
    WinQueryWindowPos(w.frame, &swp);
    EXPECT_TRUE(swp.fl & SWP_MAXIMIZE);
    WinSetWindowPos(w.frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    win_test_process();
    WinQueryWindowPos(w.frame, &swp);
    EXPECT_TRUE(swp.fl & SWP_MINIMIZE);
    // The frame went from maximised straight to minimised, and the rectangle must still be the
    // original one, not that of the full screen.
    expect_restore(w.frame, 40, 50, 320, 210);
}

TEST(WinQueryWindowLong, RestorePositionLeftOfTheScreenKeepsItsSign)
{
    TestWindow w = fixture_window(-20, -30, 300, 200);
    WinSetWindowPos(w.frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    win_test_process();
    // The 16-bit word wraps as on the original; the 32-bit form keeps the sign.
    EXPECT_EQ(WinQueryWindowUShort(w.frame, QWS_XRESTORE), (USHORT)-20);
    // As a 16-bit word -20 reads 65516, so a caller that needs a position left of the screen has
    // to use this form.
    EXPECT_EQ(WinQueryWindowLong(w.frame, QWS_XRESTORE), -20);
    EXPECT_EQ(WinQueryWindowLong(w.frame, QWS_YRESTORE), -30);
}

TEST(FrameClose, ComesFromTheCloseButtonTheSystemMenuAndTheDesktop)
{
    // The lambdas capture nothing, which lets them be stored as plain function pointers.
    struct {
        const char* how;
        bool (*act)(HWND frame);
    } cases[] = {
        {"close button", [](HWND f) { return win_test_titlebar_button(f, SC_CLOSE) != 0; }},
        {"desktop", [](HWND f) { return win_test_close_request(f) != 0; }},
        {"system menu",
         [](HWND f) {
             HWND tb = WinWindowFromID(f, FID_TITLEBAR);
             RECTL r;
             WinQueryWindowRect(tb, &r);
             // Three pixels from the left edge of the title bar is where a click opens the system
             // menu.
             win_test_click(tb, 3, r.yTop / 2, 1);
             // The popup has to be open before an entry can be chosen, and the && keeps that
             // order.
             return win_test_popup(nullptr) != 0 && win_test_popup_choose(SC_CLOSE) != 0;
         }},
    };
    for (auto& c : cases) {
        TestWindow w = fixture_window();
        gui_watch({WM_CLOSE});
        ASSERT_TRUE(c.act(w.frame)) << c.how;
        // The client answers with the default: WM_QUIT, which ends the loop.
        EXPECT_TRUE(win_test_process()) << c.how;
        // The client must get WM_CLOSE through its queue, as a posted message and not a sent one.
        EXPECT_TRUE(gui_sequence_is(w.client, {{WM_CLOSE, posted}})) << c.how;
        QMSG q;
        // WinGetMsg returns false for WM_QUIT, so this shows that the close request really ended
        // in a quit.
        EXPECT_FALSE(WinGetMsg(gui_start(), &q, 0, 0, 0));
        // The default answer to WM_CLOSE does not destroy the frame, so it is removed here before
        // the next case opens its own.
        WinDestroyWindow(w.frame);
    }
}

// The system menu speaks the user's language, German under C, with a mnemonic in each entry.
TEST(SystemMenu, EntriesInTheUsersLanguage)
{
    const struct {
        const char* lang;
        std::vector<std::string> entries;
    } cases[] = {
        {"C.UTF-8",
         {"&Wiederherstellen", "&Verschieben", "&Größe ändern", "Mi&nimieren", "Ma&ximieren", "",
          "&Schließen"}},
        {"en_US.UTF-8", {"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "", "&Close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Set before the window is created and its menu opened, so that both see the case's
        // language.
        setenv("LANG", c.lang, 1);
        TestWindow w = fixture_window();
        HWND tb = WinWindowFromID(w.frame, FID_TITLEBAR);
        RECTL r;
        WinQueryWindowRect(tb, &r);
        win_test_click(tb, 3, r.yTop / 2, 1);
        ASSERT_NE(win_test_popup(nullptr), 0u);
        // The popup is a Qt menu underneath, so its entries can be read directly, with Qt's &
        // marking the mnemonic.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> entries;
        // A separator is noted as an empty string, which is how the table above writes it.
        for (QAction* a : menu->actions())
            entries.push_back(a->isSeparator() ? "" : a->text().toStdString());
        EXPECT_EQ(entries, c.entries);
        // An open popup would still be active when the next case clicks the title bar.
        menu->close();
        win_test_process();
        WinDestroyWindow(w.frame);
    }
    // The environment belongs to the whole process, so later tests get the German default back.
    setenv("LANG", "C.UTF-8", 1);
}

TEST(WinCreateStdWindow, TaskListEntryHasTheTitleAndTheIcon)
{
    TestWindow w = fixture_window();
    WinSetWindowText(w.frame, "KARU3 V1.42  C:");
    char title[64];
    ASSERT_TRUE(win_test_frame_title(w.frame, title, sizeof title));
    EXPECT_STREQ(title, "KARU3 V1.42  C:");
    EXPECT_TRUE(win_test_frame_has_icon(w.frame));
}

TEST(win_test_save_png, FrameAndClientPicturesAreWritten)
{
    TestWindow w = fixture_window(30, 30, 260, 180);
    HPS hps = WinGetPS(w.client);
    RECTL r;
    WinQueryWindowRect(w.client, &r);
    // In RGB mode the number given to WinFillRect is the colour itself and not an index into a
    // table.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(hps, &r, 0x00FF00);
    WinReleasePS(hps);
    win_test_process();
    std::string dir = karu3_test_home();
    ASSERT_TRUE(win_test_save_png(w.frame, (dir + "/frame.png").c_str()));
    ASSERT_TRUE(win_test_save_png(w.client, (dir + "/client.png").c_str()));
    QImage frame(QString::fromStdString(dir + "/frame.png")),
        client(QString::fromStdString(dir + "/client.png"));
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.width(), 260);
    EXPECT_EQ(frame.height(), 180);
    // The client's rectangle starts at 0, 0 in its own coordinates, so its right and top edges are
    // the width and height.
    EXPECT_EQ(client.size(), QSize(r.xRight, r.yTop));
    // The mask drops the alpha byte that QImage keeps above the colour.
    EXPECT_EQ(client.pixel(5, 5) & 0xFFFFFF, 0x00FF00u);
    // The frame's top rows are title bar, not client.
    EXPECT_NE(frame.pixel(130, 8) & 0xFFFFFF, 0x00FF00u);
    // Image rows count from the top, so row 170 of 180 lies near the bottom of the frame, where
    // the green client must show.
    EXPECT_EQ(frame.pixel(130, 170) & 0xFFFFFF, 0x00FF00u);
}

TEST(WinSetWindowPos, AFramePlacedOffTheScreenIsMovedOntoIt)
{
    TestWindow w = fixture_window();
    LONG sx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
         sy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // y is the frame's lower edge. With a height of 200, a frame at sy - 50 reaches 150 above the
    // screen and is brought down to sy - 200. One at -1000 with a width of 300 ends at -700,
    // wholly outside, and moves to 0.
    struct {
        LONG x, y, want_x, want_y;
    } cases[] = {
        {-20, -30, -20, -30},            // mostly on the screen: left alone
        {sx + 500, 100, sx - 300, 100},  // right of it
        {-1000, -900, 0, 0},             // below and left of it
        {100, sy - 50, 100, sy - 200},   // title bar above the top
    };
    for (auto& c : cases) {
        // Position and size are both given, so a case does not depend on where the one before it
        // left the frame.
        WinSetWindowPos(w.frame, 0, c.x, c.y, 300, 200, SWP_MOVE | SWP_SIZE);
        win_test_process();
        SWP swp;
        WinQueryWindowPos(w.frame, &swp);
        EXPECT_EQ(swp.x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(swp.y, c.want_y) << c.x << "," << c.y;
    }
}
