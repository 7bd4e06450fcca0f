// Menus: rows of the menu bar, items inserted and deleted at run time, the popup menu placed
// with its item under the pointer and kept on the screen, commands to the owner.
#include "tests/platform/win/fixture.h"

// Changes menus through MM_ messages and works them by simulated clicks, then checks layout, item
// lookup, submenu windows and the commands that arrive at the client. The menu bar tests start
// from the fixture's bar of three items and get its handle from the frame by FID_MENU. The popup
// tests load menu 2 as a child of the desktop and show it with WinPopupMenu relative to the
// client. Layout and commands are read after win_test_process, once the frame has had its turn to
// rearrange its children.
static void insert_drive(HWND bar, USHORT id, const char* letter, bool first)
{
    // MIT_END appends the item, so the order of the calls is the order on the bar. The cast is
    // needed because the | of the style flags yields an int, which a braced initialiser won't
    // narrow to USHORT by itself.
    MENUITEM mi = {MIT_END, (USHORT)(MIS_TEXT | (first ? MIS_BREAK : 0)), 0, id, 0, 0};
    WinSendMsg(bar, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(letter));
}

TEST(MenuBar, AnItemWithBreakStartsASecondRowAndTheClientShrinks)
{
    TestWindow w = fixture_window(40, 40, 400, 240);
    HWND bar = WinWindowFromID(w.frame, FID_MENU);
    ASSERT_TRUE(bar);
    EXPECT_EQ(win_test_menu_rows(bar), 1);
    RECTL before;
    WinQueryWindowRect(w.client, &before);
    gui_watch({WM_SIZE, WM_PAINT});
    insert_drive(bar, 9002, "C", true);
    insert_drive(bar, 9003, "D", false);
    insert_drive(bar, 9005, "F", false);
    win_test_process();
    EXPECT_EQ(win_test_menu_rows(bar), 2);
    // Three items from the fixture and the three drives make six.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEMCOUNT, nullptr, nullptr)), 6u);
    RECTL after;
    WinQueryWindowRect(w.client, &after);
    // The client's origin is its lower left corner, so yTop is its height, and a second menu row
    // takes exactly one SV_CYMENU from it.
    EXPECT_EQ(after.yTop, before.yTop - WinQuerySysValue(HWND_DESKTOP, SV_CYMENU));
    // Three insertions bring one WM_SIZE and one WM_PAINT: only the first adds a row, and the
    // other two fit beside it without changing the client's size.
    EXPECT_TRUE(gui_sequence_is(w.client, {{WM_SIZE, sent}, {WM_PAINT, posted}}));
    // "C" heads the second row, below "~Datei"; "D" stands right of it.
    RECTL datei, c, d;
    ASSERT_TRUE(win_test_menu_item_rect(bar, 201, &datei));
    ASSERT_TRUE(win_test_menu_item_rect(bar, 9002, &c));
    ASSERT_TRUE(win_test_menu_item_rect(bar, 9003, &d));
    EXPECT_EQ(c.xLeft, datei.xLeft);
    // PM y grows upwards, so lying below means that the top of "C" is no higher than the bottom of
    // "~Datei".
    EXPECT_LE(c.yTop, datei.yBottom);
    EXPECT_EQ(d.yBottom, c.yBottom);
    EXPECT_GE(d.xLeft, c.xRight);
    for (USHORT id : {9002, 9003, 9005})
        WinSendMsg(bar, MM_DELETEITEM, MPFROM2SHORT(id, TRUE), nullptr);
    win_test_process();
    // With the last drive gone the second row vanishes, and the client must regain its full former
    // height.
    EXPECT_EQ(win_test_menu_rows(bar), 1);
    WinQueryWindowRect(w.client, &after);
    EXPECT_EQ(after.yTop, before.yTop);
}

TEST(MenuBar, DeleteReachesIntoSubmenusOnlyWhenAsked)
{
    TestWindow w = fixture_window();
    HWND bar = WinWindowFromID(w.frame, FID_MENU);
    MENUITEM mi;
    // The second half of mp1 says whether submenus are searched. Item 219 sits in a submenu, so it
    // is found with TRUE and missed with FALSE.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(219, TRUE), MPFROMP(&mi))));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(219, FALSE), MPFROMP(&mi))));
    // With FALSE the deletion must not touch 219, which the next query confirms; the same message
    // with TRUE then removes it.
    WinSendMsg(bar, MM_DELETEITEM, MPFROM2SHORT(219, FALSE), nullptr);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(219, TRUE), MPFROMP(&mi))));
    WinSendMsg(bar, MM_DELETEITEM, MPFROM2SHORT(219, TRUE), nullptr);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(219, TRUE), MPFROMP(&mi))));
    char text[32];
    // The returned length leaves out the terminating null: the tilde and the eight letters of
    // "Einlesen" make 9. The high half of mp1 passes the buffer size.
    EXPECT_EQ(LONGFROMMR(
                  WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(220, sizeof text), MPFROMP(text))),
              9u);
    EXPECT_STREQ(text, "~Einlesen");
    // A deleted submenu item takes its submenu window with it.
    WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(201, FALSE), MPFROMP(&mi));
    // The handle has to be fetched before the deletion, as the item can't be queried afterwards.
    HWND sub = mi.hwndSubMenu;
    ASSERT_TRUE(sub);
    WinSendMsg(bar, MM_DELETEITEM, MPFROM2SHORT(201, TRUE), nullptr);
    EXPECT_FALSE(WinIsWindow(gui_start(), sub));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEMCOUNT, nullptr, nullptr)), 2u);
}

TEST(MenuBar, ClickingItemsRunsCommandsAndOpensSubmenus)
{
    TestWindow w = fixture_window();
    HWND bar = WinWindowFromID(w.frame, FID_MENU);
    RECTL r;
    ASSERT_TRUE(win_test_menu_item_rect(bar, 220, &r));
    gui_watch({WM_COMMAND});
    win_test_click(bar, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, 1);
    win_test_process();
    ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}}));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 220);
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp2), CMDSRC_MENU);
    ASSERT_TRUE(win_test_menu_item_rect(bar, 201, &r));
    win_test_click(bar, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, 1);
    win_test_process();
    RECTL item;
    EXPECT_TRUE(win_test_popup(nullptr));
    EXPECT_TRUE(win_test_popup_item_rect(202, &item));
}

// Shows menu 2 at a point of the client and checks the item under it and the menu on screen.
static void popup_at(TestWindow& w, LONG x, LONG y)
{
    HWND menu = WinLoadMenu(HWND_DESKTOP, 0, 2);
    // An ASSERT in this helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(menu);
    // The point is in client coordinates, and 9201 names the item that is to lie under it.
    ASSERT_TRUE(WinPopupMenu(w.client, w.frame, menu, x, y, 9201, 0x247));
    win_test_process();
    RECTL screen, item;
    ASSERT_EQ(win_test_popup(&screen), menu);
    ASSERT_TRUE(win_test_popup_item_rect(9201, &item));
    POINTL p{x, y};
    // The menu and item rectangles are compared in desktop coordinates, so the point has to be
    // mapped from the client first.
    WinMapWindowPoints(w.client, HWND_DESKTOP, &p, 1);
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
         cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    EXPECT_GE(screen.xLeft, 0);
    EXPECT_GE(screen.yBottom, 0);
    EXPECT_LE(screen.xRight, cx);
    EXPECT_LE(screen.yTop, cy);
    // A menu that opens to the right of and down from the point would leave the screen here. On a
    // screen 1000 wide, a menu 100 wide at x 950 would end at 1050. It is then shifted back, and
    // the item need not lie under the pointer any more.
    bool near_edge =
        p.x + (screen.xRight - screen.xLeft) > cx || p.y - (screen.yTop - screen.yBottom) < 0;
    if (!near_edge) {
        EXPECT_TRUE(p.x >= item.xLeft && p.x < item.xRight && p.y >= item.yBottom &&
                    p.y < item.yTop)
            << "pointer " << p.x << "," << p.y << " item " << item.xLeft << "," << item.yBottom
            << " - " << item.xRight << "," << item.yTop;
    }
}

TEST(WinPopupMenu, ItemLiesUnderThePointAndTheMenuStaysOnTheScreen)
{
    TestWindow w = fixture_window(100, 200, 300, 200);
    popup_at(w, 60, 120);
    // Near the screen's lower right corner the menu is pulled back onto it.
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    // SWP_MOVE alone leaves the size as it is. With the frame 120 from the right edge, client x
    // 100 is only about 20 from it.
    WinSetWindowPos(w.frame, 0, cx - 120, 0, 300, 200, SWP_MOVE);
    win_test_process();
    popup_at(w, 100, 10);
}

TEST(WinPopupMenu, ChosenCommandReachesTheClientThroughItsFrame)
{
    TestWindow w = fixture_window(100, 200, 300, 200);
    HWND menu = WinLoadMenu(HWND_DESKTOP, 0, 2);
    ASSERT_TRUE(WinPopupMenu(w.client, w.frame, menu, 50, 50, 9201, 0x247));
    win_test_process();
    gui_watch({WM_COMMAND});
    ASSERT_TRUE(win_test_popup_choose(221));
    win_test_process();
    ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}}));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 221);
    // Choosing an item closes the popup but keeps the menu window, so it can still be destroyed
    // once; after that its handle is refused.
    EXPECT_FALSE(win_test_popup(nullptr));
    EXPECT_TRUE(WinDestroyWindow(menu));
    EXPECT_FALSE(WinPopupMenu(w.client, w.frame, menu, 50, 50, 9201, 0x247));
}
