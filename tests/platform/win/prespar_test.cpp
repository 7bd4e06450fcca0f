// Presentation parameters: inheritance along the owner chain, QPF_ options, the change
// notice, drops of colours and fonts, and what the title bar and a surface make of them.
#include <cstring>

#include "platform/gpi.h"
#include "tests/platform/win/fixture.h"

// Sets presentation parameters directly or by simulated drops and checks where a query finds them,
// who is notified and what is drawn with them. The tests rest on one search rule: a window's own
// value comes first, then that of its owner, so the title bar and the client fall back on the
// frame. The first tests exercise that search and its options, the next ones the
// WM_PRESPARAMCHANGED messages at the client and the drops. The last ones count pixels or read
// font metrics to show that the value found is really used.
static ULONG query(HWND hwnd, ULONG id1, ULONG id2, ULONG fs, ULONG* found, char* buf, ULONG cb)
{
    // Clearing the buffer keeps remains of an earlier query from passing as the result of this
    // one.
    memset(buf, 0, cb);
    return WinQueryPresParam(hwnd, id1, id2, found, cb, buf, fs);
}

TEST(WinQueryPresParam, NearestOwnerDecidesAndNoInheritLooksOnlyAtTheWindow)
{
    TestWindow w = fixture_window();
    HWND tb = WinWindowFromID(w.frame, FID_TITLEBAR);
    // Lengths of string parameters include the terminating null: "10.Helv" has 7 characters and is
    // stored as 8 bytes.
    ASSERT_TRUE(WinSetPresParam(w.frame, PP_FONTNAMESIZE, 8, (PVOID) "10.Helv"));
    char buf[37];
    ULONG found = 0;
    EXPECT_EQ(query(tb, PP_FONTNAMESIZE, 0, 0, &found, buf, sizeof buf), 8u);
    EXPECT_STREQ(buf, "10.Helv");
    EXPECT_EQ(found, (ULONG)PP_FONTNAMESIZE);
    // The frame's font must not be seen here: the length is 0, and found is reset to 0 from the
    // value the previous query left.
    EXPECT_EQ(query(tb, PP_FONTNAMESIZE, 0, QPF_NOINHERIT, &found, buf, sizeof buf), 0u);
    EXPECT_EQ(found, 0u);
    // The title bar's own value comes first; removing it lets the frame's show again.
    WinSetPresParam(tb, PP_FONTNAMESIZE, 10, (PVOID) "8.Tms Rmn");
    EXPECT_EQ(query(tb, PP_FONTNAMESIZE, 0, 0, &found, buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "8.Tms Rmn");
    EXPECT_TRUE(WinRemovePresParam(tb, PP_FONTNAMESIZE));
    // A second removal fails because the title bar has no value of its own left; the frame's value
    // doesn't count.
    EXPECT_FALSE(WinRemovePresParam(tb, PP_FONTNAMESIZE));
    query(tb, PP_FONTNAMESIZE, 0, 0, &found, buf, sizeof buf);
    EXPECT_STREQ(buf, "10.Helv");
    // A short buffer gets what fits.
    EXPECT_EQ(query(tb, PP_FONTNAMESIZE, 0, 0, &found, buf, 3), 3u);
    // The three bytes fill the buffer and leave no room for a null, so the length is given
    // explicitly.
    EXPECT_EQ(std::string(buf, 3), "10.");
}

TEST(WinQueryPresParam, TwoAttributesAndTheIndexFormAsRgb)
{
    TestWindow w = fixture_window();
    HWND tb = WinWindowFromID(w.frame, FID_TITLEBAR);
    LONG index = CLR_RED;
    WinSetPresParam(tb, PP_ACTIVECOLORINDEX, 4, &index);
    LONG rgb = 0x123456;
    WinSetPresParam(w.frame, PP_ACTIVECOLOR, 4, &rgb);
    // The query asks for the RGB attribute first and the index second, and found tells which one
    // answered. Without QPF_ID2COLORINDEX the raw index CLR_RED comes back; with it the same entry
    // is converted to 0xFF0000.
    struct {
        ULONG fs;
        ULONG want_found;
        ULONG want_value;
    } cases[] = {
        // The title bar holds the second attribute itself: it wins over the frame's first.
        {0, PP_ACTIVECOLORINDEX, (ULONG)CLR_RED},
        {QPF_ID2COLORINDEX, PP_ACTIVECOLORINDEX, 0xFF0000},
        {QPF_ID2COLORINDEX | QPF_NOINHERIT, PP_ACTIVECOLORINDEX, 0xFF0000},
        {QPF_ID2COLORINDEX | QPF_PURERGBCOLOR, PP_ACTIVECOLORINDEX, 0xFF0000},
    };
    for (auto& c : cases) {
        ULONG found = 0, value = 0;
        EXPECT_EQ(
            WinQueryPresParam(tb, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, &found, 4, &value, c.fs), 4u)
            << c.fs;
        EXPECT_EQ(found, c.want_found) << c.fs;
        EXPECT_EQ(value, c.want_value) << c.fs;
    }
    // With the title bar's index gone, the search goes on to the frame and finds the first
    // attribute there. QPF_NOINHERIT then finds nothing.
    WinRemovePresParam(tb, PP_ACTIVECOLORINDEX);
    ULONG found = 0, value = 0;
    EXPECT_EQ(WinQueryPresParam(tb, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, &found, 4, &value,
                                QPF_ID2COLORINDEX),
              4u);
    EXPECT_EQ(found, (ULONG)PP_ACTIVECOLOR);
    EXPECT_EQ(value, 0x123456u);
    EXPECT_EQ(WinQueryPresParam(tb, PP_ACTIVECOLOR, PP_ACTIVECOLORINDEX, &found, 4, &value,
                                QPF_ID2COLORINDEX | QPF_NOINHERIT),
              0u);
    EXPECT_EQ(WinQueryPresParam(tb, PP_ACTIVECOLOR, 0, &found, 4, &value, 0x100),
              0u);  // bad option
}

TEST(PresParamChanged, ReachesTheWindowAndTheOwnedWindowsThatInheritIt)
{
    TestWindow w = fixture_window();
    gui_watch({WM_PRESPARAMCHANGED});
    WinSetPresParam(w.frame, PP_FONTNAMESIZE, 8, (PVOID) "10.Helv");
    EXPECT_TRUE(gui_sequence_is(w.client, {{WM_PRESPARAMCHANGED, sent}}));
    // The client is told although the value was set on the frame; mp1 names the attribute that
    // changed.
    EXPECT_EQ(LONGFROMMP(gui_messages[0].mp1), (ULONG)PP_FONTNAMESIZE);
    // A client with its own font is not told of the frame's.
    WinSetPresParam(w.client, PP_FONTNAMESIZE, 8, (PVOID) "12.Helv");
    // Restarted here because setting the client's own font has just sent it a notice.
    gui_watch({WM_PRESPARAMCHANGED});
    WinSetPresParam(w.frame, PP_FONTNAMESIZE, 9, (PVOID) "8.Courier");
    EXPECT_TRUE(gui_sequence_is(w.client, {}));
    ULONG rgb = 0xFF;
    WinSetPresParam(w.client, PP_BACKGROUNDCOLOR, 4, &rgb);
    WinRemovePresParam(w.client, PP_BACKGROUNDCOLOR);
    // Setting and removing the client's own colour count as one change each. The recording was
    // still empty before them, so no new watch is needed.
    EXPECT_TRUE(
        gui_sequence_is(w.client, {{WM_PRESPARAMCHANGED, sent}, {WM_PRESPARAMCHANGED, sent}}));
}

TEST(Drops, ColoursAndFontsSetTheParameterOfTheirTarget)
{
    TestWindow w = fixture_window();
    HWND tb = WinWindowFromID(w.frame, FID_TITLEBAR);
    // Ctrl turns a background colour into a text colour. On the title bar the drop sets the active
    // colours instead, and it makes no difference whether the colour arrives as text.
    struct {
        const char* what;
        HWND target;
        bool ctrl, as_text;
        ULONG want;
    } cases[] = {
        {"colour on the client", w.client, false, false, PP_BACKGROUNDCOLOR},
        {"colour text on the client", w.client, false, true, PP_BACKGROUNDCOLOR},
        {"colour with Ctrl on the client", w.client, true, false, PP_FOREGROUNDCOLOR},
        {"colour on the title bar", tb, false, false, PP_ACTIVECOLOR},
        {"colour with Ctrl on the title bar", tb, true, true, PP_ACTIVETEXTFGNDCOLOR},
    };
    ULONG rgb = 0x10A0F0;
    for (auto& c : cases) {
        // Removes what an earlier row left on the same target, so that only this drop can supply
        // the value. It comes before the watch because the removal sends a notice too.
        WinRemovePresParam(c.target, c.want);
        gui_watch({WM_PRESPARAMCHANGED});
        ASSERT_TRUE(win_test_drop_color(c.target, 5, 5, rgb, c.ctrl, c.as_text)) << c.what;
        ULONG value = 0, found = 0;
        // QPF_NOINHERIT proves that the value was stored on the target itself and not on its
        // owner.
        EXPECT_EQ(WinQueryPresParam(c.target, c.want, 0, &found, 4, &value, QPF_NOINHERIT), 4u)
            << c.what;
        EXPECT_EQ(value, rgb) << c.what;
        if (c.target == w.client) {
            ASSERT_TRUE(gui_sequence_is(w.client, {{WM_PRESPARAMCHANGED, sent}})) << c.what;
            EXPECT_EQ(LONGFROMMP(gui_messages[0].mp1), c.want) << c.what;
        }
        // Gives the next case a different colour, 0x10A0F0 and then 0x11A1F1, so that a stale
        // value can't match. In five cases no byte overflows into the next.
        rgb += 0x010101;
    }
    gui_watch({WM_PRESPARAMCHANGED});
    ASSERT_TRUE(win_test_drop_font(w.client, 5, 5, "10.Helv"));
    char buf[37] = {0};
    EXPECT_EQ(
        WinQueryPresParam(w.client, PP_FONTNAMESIZE, 0, nullptr, sizeof buf, buf, QPF_NOINHERIT),
        8u);
    EXPECT_STREQ(buf, "10.Helv");
    EXPECT_TRUE(gui_sequence_is(w.client, {{WM_PRESPARAMCHANGED, sent}}));
    // Text that is neither is refused.
    gui_watch({WM_PRESPARAMCHANGED});
    // A font needs its size in front, as in "10.Helv", and a colour text needs six digits;
    // "#12345" has five.
    EXPECT_FALSE(win_test_drop_font(w.client, 5, 5, "Helv"));
    EXPECT_FALSE(win_test_drop_font(w.client, 5, 5, "#12345"));
    EXPECT_TRUE(gui_sequence_is(w.client, {}));
}

TEST(Drops, ADesktopThemeChangeIsNoDrop)
{
    TestWindow w = fixture_window();
    gui_watch({WM_PRESPARAMCHANGED});
    ASSERT_TRUE(win_test_theme_change(w.client));
    ASSERT_TRUE(win_test_theme_change(WinWindowFromID(w.frame, FID_TITLEBAR)));
    win_test_process();
    EXPECT_TRUE(gui_sequence_is(w.client, {}));
    ULONG v;
    // Option 0 searches the owners as well, so the frame must not have picked up a colour either.
    for (ULONG id : {PP_BACKGROUNDCOLOR, PP_FOREGROUNDCOLOR, PP_ACTIVECOLOR})
        EXPECT_EQ(WinQueryPresParam(w.client, id, 0, nullptr, 4, &v, 0), 0u) << id;
}

TEST(TitleBar, IsPaintedInTheDroppedColours)
{
    TestWindow w = fixture_window(40, 40, 360, 200);
    HWND tb = WinWindowFromID(w.frame, FID_TITLEBAR);
    RECTL r;
    WinQueryWindowRect(tb, &r);
    // Counting in steps of 2 gives half the width and height, rounded up: 25 rows of pixels yield
    // (25 + 1) / 2 = 13 samples.
    LONG samples = ((r.xRight + 1) / 2) * ((r.yTop + 1) / 2);
    EXPECT_LT(gui_count_colour(tb, r, 0x00C000, 2), samples / 10);
    ASSERT_TRUE(win_test_drop_color(tb, 50, 5, 0x00C000, FALSE, FALSE));
    win_test_process();
    // Most of the bar is the new colour; the title text is in the (dropped) text colour.
    EXPECT_GT(gui_count_colour(tb, r, 0x00C000, 2), samples * 6 / 10);
    // A long row of wide letters puts enough text pixels on the bar to count. They are counted in
    // steps of 1, as thin strokes could slip between coarser samples.
    WinSetWindowText(w.frame, "MMMMMMMMMMMMMMMMMMMM");
    ASSERT_TRUE(win_test_drop_color(tb, 50, 5, 0xFFFF00, TRUE, FALSE));
    win_test_process();
    EXPECT_GT(gui_count_colour(tb, r, 0xFFFF00, 1), 20);
    // The frame's own parameter reaches the title bar too.
    WinRemovePresParam(tb, PP_ACTIVECOLOR);
    ULONG blue = 0x0000C0;
    WinSetPresParam(w.frame, PP_ACTIVECOLOR, 4, &blue);
    win_test_process();
    EXPECT_GT(gui_count_colour(tb, r, 0x0000C0, 2), samples * 6 / 10);
}

TEST(SurfaceFont, BecomesTheFontOfTheWindowsSurface)
{
    TestWindow w = fixture_window();
    // Takes a new presentation space on each call, so that the metrics belong to the font in force
    // at that moment.
    auto em = [&] {
        HPS hps = WinGetPS(w.client);
        FONTMETRICS fm;
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        WinReleasePS(hps);
        return fm.lEmHeight;
    };
    WinSetPresParam(w.client, PP_FONTNAMESIZE, 7, (PVOID) "8.Helv");
    LONG small = em();
    ASSERT_TRUE(win_test_drop_font(w.client, 5, 5, "24.Helv"));
    LONG big = em();
    // 24 points against 8 should be about three times the height; asking for more than twice
    // leaves room for rounding.
    EXPECT_GT(big, small * 2);
    // Inherited from the frame when the client has none of its own.
    WinRemovePresParam(w.client, PP_FONTNAMESIZE);
    WinSetPresParam(w.frame, PP_FONTNAMESIZE, 7, (PVOID) "8.Helv");
    EXPECT_EQ(em(), small);
}

TEST(TitleBar, AnInactiveFrameShowsItsInactiveColours)
{
    TestWindow a = fixture_window(40, 40, 300, 150);
    HWND tb = WinWindowFromID(a.frame, FID_TITLEBAR);
    ULONG active = 0x00A000, inactive = 0xA0A000;
    WinSetPresParam(tb, PP_ACTIVECOLOR, 4, &active);
    WinSetPresParam(tb, PP_INACTIVECOLOR, 4, &inactive);
    win_test_process();
    RECTL r;
    WinQueryWindowRect(tb, &r);
    LONG samples = ((r.xRight + 1) / 2) * ((r.yTop + 1) / 2);
    // First shows that the active colour is really in use, so that the change below means
    // something.
    EXPECT_GT(gui_count_colour(tb, r, active, 2), samples * 6 / 10);
    // Another frame takes the activation.
    TestWindow b = fixture_window(400, 300, 200, 150);
    win_test_process();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), b.frame);
    EXPECT_GT(gui_count_colour(tb, r, inactive, 2), samples * 6 / 10);
    // Not one pixel may keep the active colour, which shows that the whole bar was repainted and
    // not just a part.
    EXPECT_EQ(gui_count_colour(tb, r, active, 2), 0);
    WinDestroyWindow(b.frame);
}
