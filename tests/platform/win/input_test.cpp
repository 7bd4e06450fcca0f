// Input: clicks as PM counts them, mouse coordinates in PM terms, accelerators, mnemonics.
#include "tests/platform/win/fixture.h"

// Drives mouse and keyboard input into a window from the fixture and checks which PM messages its
// client records. A test names the message types to record with gui_watch, injects input through a
// win_test_ helper, lets win_test_process deliver what is queued, and then compares the recording
// with the expected sequence. The order matters: a watch set after the input would miss it, and a
// comparison before the processing would find posted messages still undelivered. Commands are
// expected as sent messages, plain mouse and key input as posted ones.
static const std::vector<ULONG> buttons = {WM_BUTTON1DOWN,   WM_BUTTON1UP,   WM_BUTTON1CLICK,
                                           WM_BUTTON1DBLCLK, WM_BUTTON2DOWN, WM_BUTTON2UP,
                                           WM_BUTTON2CLICK};

TEST(MouseClicks, IsAPressAndReleaseWithoutADragAndOncePerDoubleClick)
{
    TestWindow w = fixture_window(40, 40, 300, 200);
    // The expected list is the whole sequence of the watched button messages, in order. In a
    // double click the second press counts as WM_BUTTON1DBLCLK in place of a second
    // WM_BUTTON1DOWN, and its release brings no second WM_BUTTON1CLICK. A drag ends with the
    // release and brings no click.
    struct {
        const char* what;
        void (*act)(HWND client);
        std::vector<MsgExpect> want;
    } cases[] = {
        {"click",
         [](HWND c) { win_test_click(c, 30, 40, 1); },
         {{WM_BUTTON1DOWN, posted}, {WM_BUTTON1UP, posted}, {WM_BUTTON1CLICK, posted}}},
        {"drag",
         [](HWND c) { win_test_drag(c, 30, 40, 90, 100, 1); },
         {{WM_BUTTON1DOWN, posted}, {WM_BUTTON1UP, posted}}},
        {"double click",
         [](HWND c) { win_test_double_click(c, 30, 40, 1); },
         {{WM_BUTTON1DOWN, posted},
          {WM_BUTTON1UP, posted},
          {WM_BUTTON1CLICK, posted},
          {WM_BUTTON1DBLCLK, posted},
          {WM_BUTTON1UP, posted}}},
        {"right click",
         [](HWND c) { win_test_click(c, 30, 40, 2); },
         {{WM_BUTTON2DOWN, posted}, {WM_BUTTON2UP, posted}, {WM_BUTTON2CLICK, posted}}},
        {"two clicks apart",
         [](HWND c) {
             // Both clicks hit the same point with no processing between them, yet they must count
             // as two single clicks and not as a double click.
             win_test_click(c, 30, 40, 1);
             win_test_click(c, 30, 40, 1);
         },
         {{WM_BUTTON1DOWN, posted},
          {WM_BUTTON1UP, posted},
          {WM_BUTTON1CLICK, posted},
          {WM_BUTTON1DOWN, posted},
          {WM_BUTTON1UP, posted},
          {WM_BUTTON1CLICK, posted}}},
    };
    for (auto& c : cases) {
        gui_watch(buttons);
        c.act(w.client);
        win_test_process();
        EXPECT_TRUE(gui_sequence_is(w.client, c.want)) << c.what;
    }
}

TEST(MouseMove, CarriesPmClientCoordinatesFromTheLowerLeft)
{
    TestWindow w = fixture_window(40, 40, 300, 200);
    RECTL r;
    WinQueryWindowRect(w.client, &r);
    // The right and top edges of a PM rectangle lie outside it, so xRight - 1 and yTop - 1 name
    // the last pixel. Together with {0, 0} this covers three corners, where an error of one in
    // flipping y would show.
    POINTL points[] = {{10, 20}, {0, 0}, {r.xRight - 1, r.yTop - 1}, {r.xRight - 1, 0}};
    for (POINTL p : points) {
        gui_watch({WM_MOUSEMOVE});
        ASSERT_TRUE(win_test_move(w.client, p.x, p.y));
        win_test_process();
        // One move may be recorded more than once, so only the last message is compared; mp1 holds
        // x in its low half and y in its high half.
        auto moves = gui_recorded(WM_MOUSEMOVE);
        ASSERT_FALSE(moves.empty()) << p.x << "," << p.y;
        EXPECT_EQ(SHORT1FROMMP(moves.back().mp1), p.x);
        EXPECT_EQ(SHORT2FROMMP(moves.back().mp1), p.y);
    }
    gui_watch({WM_BUTTON1CLICK});
    // A y close to the top tells the two directions apart: in a client 150 high this is 147 in PM
    // terms, but 2 if counted from the top.
    win_test_click(w.client, 7, r.yTop - 3, 1);
    win_test_process();
    auto clicks = gui_recorded(WM_BUTTON1CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(clicks[0].mp1), 7);
    EXPECT_EQ(SHORT2FROMMP(clicks[0].mp1), r.yTop - 3);
}

TEST(AcceleratorTable, KeysBecomeCommandsOfTheFrame)
{
    TestWindow w = fixture_window();
    // A cmd of 0 marks a key that is not in the table. The modifiers are part of the match: 'e'
    // alone gives 221, with Ctrl it gives 220.
    struct {
        const char* key;
        ULONG vk, ch, kc, cmd;
    } cases[] = {
        {"F2", VK_F2, 0, 0, 220},
        {"F3", VK_F3, 0, 0, 219},
        {"Ctrl+E", 0, 'e', KC_CTRL, 220},
        {"Ctrl+Shift+E", 0, 'E', KC_CTRL | KC_SHIFT, 220},
        {"Alt+X", 0, 'x', KC_ALT, 219},
        {"e", 0, 'e', 0, 221},
        {"F4 (not in the table)", VK_F4, 0, 0, 0},
        {"q (not in the table)", 0, 'q', 0, 0},
    };
    for (auto& c : cases) {
        gui_watch({WM_COMMAND, WM_CHAR});
        ASSERT_TRUE(win_test_key(w.client, c.vk, c.ch, c.kc)) << c.key;
        win_test_process();
        // WM_COMMAND and WM_CHAR are both watched, so a one-entry sequence also proves that an
        // accelerator leaves no WM_CHAR behind, and that an unknown key yields no command. In
        // WM_CHAR, mp2 carries the character in its low half and the virtual key in its high half.
        if (c.cmd) {
            ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}})) << c.key;
            EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), c.cmd) << c.key;
            EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp2), CMDSRC_ACCELERATOR) << c.key;
        } else {
            ASSERT_TRUE(gui_sequence_is(w.client, {{WM_CHAR, posted}})) << c.key;
            EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp2), c.ch) << c.key;
            EXPECT_EQ(SHORT2FROMMP(gui_messages[0].mp2), c.vk) << c.key;
        }
    }
}

TEST(MenuBarKeys, AltMnemonicAndF10ReachTheMenu)
{
    TestWindow w = fixture_window();
    // Alt+D opens "~Datei"; its item is then chosen as the user would.
    ASSERT_TRUE(win_test_key(w.client, 0, 'd', KC_ALT));
    win_test_process();
    ASSERT_TRUE(win_test_popup(nullptr));
    gui_watch({WM_COMMAND});
    // The watch was set after the submenu opened, so just the command of the chosen item is
    // compared.
    ASSERT_TRUE(win_test_popup_choose(203));
    win_test_process();
    ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}}));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 203);
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp2), CMDSRC_MENU);
    // Alt+I runs the command item "~Info" at once.
    gui_watch({WM_COMMAND});
    win_test_key(w.client, 0, 'i', KC_ALT);
    win_test_process();
    ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}}));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 213);
    // F10 puts the bar in keyboard use: Right moves to "~Einlesen", Enter runs it.
    gui_watch({WM_COMMAND});
    ASSERT_TRUE(win_test_key(w.client, VK_F10, 0, 0));
    // Right and Enter name no window, since the menu bar and not the client has the keyboard after
    // F10.
    ASSERT_TRUE(win_test_key(0, VK_RIGHT, 0, 0));
    ASSERT_TRUE(win_test_key(0, VK_NEWLINE, 0, 0));
    win_test_process();
    ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}}));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 220);
    // Alt pressed and let go alone does the same.
    gui_watch({WM_COMMAND});
    ASSERT_TRUE(win_test_key(w.client, VK_ALT, 0, 0));
    ASSERT_TRUE(win_test_key(0, VK_RIGHT, 0, 0));
    ASSERT_TRUE(win_test_key(0, VK_NEWLINE, 0, 0));
    win_test_process();
    ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}}));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 220);
    // While the bar has the keyboard, a mnemonic opens its submenu and accelerators still work.
    win_test_key(w.client, VK_F10, 0, 0);
    gui_watch({WM_COMMAND});
    // F3 must give 219 here just as it does when the client has the keyboard.
    ASSERT_TRUE(win_test_key(0, VK_F3, 0, 0));
    win_test_process();
    ASSERT_TRUE(gui_sequence_is(w.client, {{WM_COMMAND, sent}}));
    EXPECT_EQ(SHORT1FROMMP(gui_messages[0].mp1), 219);
}
