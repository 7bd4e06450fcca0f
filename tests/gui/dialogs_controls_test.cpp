// Dialogs and controls of the window system from test templates, driven through the desktop's
// input paths: layout in dialog units, the modal loop, keys, buttons, entry fields, lists,
// notebooks, subclassing and colour drops.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpi/gpi_surface.h"
#include "platform/win.h"
#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"

namespace {

// Dialog ids start at 10 and control ids at 20, so the two ranges stay apart. ID_R1 to ID_R4 must
// remain consecutive, because a test reaches them as ID_R1 + k.
enum {
    DLG_PLAIN = 10,
    DLG_SYSMENU,
    DLG_PAGE,
    DLG_BOOK,
    DLG_FAR,
    DLG_NEAR,
    ID_TEXT = 20,
    ID_ENTRY,
    ID_LIST,
    ID_CHECK,
    ID_R1,
    ID_R2,
    ID_R3,
    ID_R4,
    ID_OTHER,
    ID_NOTAB,
    ID_BOOK,
};

#define VIS WS_VISIBLE
// The order of the rows matters to the keyboard tests: Tab from the entry field has to pass
// ID_NOTAB, which has no WS_TABSTOP, and land on the list. WS_GROUP on r1 and r3 splits the four
// radio buttons into two pairs, and only r1 carries a tab stop.
const PMCONTROLDEF plain_controls[] = {
    {WC_STATIC, SS_TEXT | DT_WORDBREAK | VIS, ID_TEXT, "<b>not bold</b>", 4, 100, 80, 10, nullptr,
     0},
    {WC_ENTRYFIELD, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | VIS, ID_ENTRY, "start", 4, 88, 80, 8,
     nullptr, 0},
    {WC_STATIC, SS_TEXT | VIS, ID_NOTAB, "no tab stop", 90, 88, 40, 8, nullptr, 0},
    {WC_LISTBOX, LS_HORZSCROLL | WS_TABSTOP | WS_GROUP | VIS, ID_LIST, "", 4, 40, 120, 44, nullptr,
     0},
    {WC_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP | VIS, ID_CHECK, "~Box", 130, 70, 50, 10, nullptr, 0},
    {WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | VIS, ID_R1, "r1", 130, 58, 40, 10,
     nullptr, 0},
    {WC_BUTTON, BS_AUTORADIOBUTTON | VIS, ID_R2, "r2", 130, 48, 40, 10, nullptr, 0},
    {WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP | VIS, ID_R3, "r3", 130, 38, 40, 10, nullptr, 0},
    {WC_BUTTON, BS_AUTORADIOBUTTON | VIS, ID_R4, "r4", 130, 28, 40, 10, nullptr, 0},
    {WC_BUTTON, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | VIS, DID_OK, "~OK", 4, 2, 40, 14, nullptr,
     0},
    {WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP | VIS, DID_CANCEL, "Abbruch", 48, 2, 40, 14, nullptr, 0},
    {WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP | VIS, ID_OTHER, "Other", 92, 2, 40, 14, nullptr, 0},
};
// Shared by four of the templates below, each of which gives its count as a literal 1. A control
// added here is left out until those counts are raised.
const PMCONTROLDEF page_controls[] = {
    {WC_STATIC, SS_TEXT | VIS, ID_TEXT, "page", 2, 2, 40, 10, nullptr, 0},
};
const PMCONTROLDEF book_controls[] = {
    {WC_NOTEBOOK, BKS_MAJORTABRIGHT | WS_TABSTOP | VIS, ID_BOOK, "", 0, 20, 200, 100, nullptr, 0},
    {WC_BUTTON, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | VIS, DID_OK, "OK", 2, 2, 40, 14, nullptr,
     0},
};
// Positions and sizes are in dialog units. DLG_PLAIN has no FCF_SYSMENU and DLG_SYSMENU has it,
// which is the difference the close button test relies on. DLG_FAR is placed off the screen on
// both axes on purpose.
const PMDLGTEMPLATE templates[] = {
    {DLG_PLAIN, "Plain", 10, 10, 200, 120, FCF_TITLEBAR | FCF_DLGBORDER, 0, nullptr, 0,
     plain_controls, sizeof plain_controls / sizeof plain_controls[0]},
    {DLG_SYSMENU, "With menu", 10, 10, 100, 60, FCF_TITLEBAR | FCF_SYSMENU, 0, nullptr, 0,
     page_controls, 1},
    {DLG_PAGE, "", 0, 0, 150, 60, 0, 0, nullptr, 0, page_controls, 1},
    {DLG_BOOK, "Book", 10, 10, 210, 130, FCF_TITLEBAR | FCF_SYSMENU, 0, nullptr, 0, book_controls,
     2},
    {DLG_FAR, "Far", -400, 30000, 100, 60, FCF_TITLEBAR, 0, nullptr, 0, page_controls, 1},
    {DLG_NEAR, "Near", 0, 0, 100, 60, FCF_TITLEBAR, 0, nullptr, 0, page_controls, 1},
};
// Only the table of dialog templates is filled; the other tables are null with a count of 0.
const PMRESOURCES resources = {nullptr, 0, nullptr,   0,
                               nullptr, 0, nullptr,   0,
                               nullptr, 0, templates, sizeof templates / sizeof templates[0],
                               nullptr, 0};

// Notifications and commands as the dialog procedure saw them: (msg, id, code).
struct Note {
    ULONG msg;
    USHORT id, code;
    // Lets std::count look for an exact note, so message, id and code must all agree.
    bool operator==(const Note&) const = default;
};
// Grows through a whole test. A test that counts only from some point on has to clear it there.
std::vector<Note> notes;
// What the next dialog is to be put through. It is used once: on_dialog takes it out before
// running it.
std::function<void(HWND)> script;
bool defaults_end_it = true;  // WM_COMMAND goes on to WinDefDlgProc

// Splits mp1 into its low and high half for both messages. Recording comes before the decision to
// pass the message on, so a swallowed command is still noted.
MRESULT recording_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL || msg == WM_COMMAND)
        notes.push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)});
    // Without the default procedure a command doesn't end the dialog, which then stays open until
    // the script dismisses it.
    if (msg == WM_COMMAND && !defaults_end_it) return MRFROMLONG(0);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Called while WinDlgBox is running, with the dialog that has just opened. It runs the script,
// lets pending messages take effect and makes sure that the modal loop ends. With no script set it
// does nothing.
void on_dialog(HWND dlg, ULONG, void*)
{
    if (!script) return;
    // The script is taken out before it runs, so a dialog opened from within it doesn't start it
    // again. A moved-from std::function has an unspecified state, hence the explicit nullptr.
    auto s = std::move(script);
    script = nullptr;
    s(dlg);
    // A click or key may end the dialog only once its messages are processed, so this comes before
    // the check for an open dialog.
    win_test_process();
    if (win_dlgtest_active_dialog() == dlg) {
        ADD_FAILURE() << "left open";
        // Ends the modal loop so that a forgotten dismissal is a failed test and not a hang. The
        // odd result also makes a comparison in the caller fail.
        WinDismissDlg(dlg, 0xDEAD);
    }
}

class Controls : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The window system is started once per process and shared by all tests of the fixture. If
        // starting fails, the handle stays 0 and the next test tries again.
        static HAB started = 0;
        if (!started) {
            started = WinInitialize(0);
            ASSERT_NE(started, 0u);
            WinCreateMsgQueue(started, 0);
        }
        hab = started;
        WinSetResources(&resources);
        // The notes and the flag are globals, so what the previous test left in them must be reset
        // here.
        notes.clear();
        defaults_end_it = true;
        win_dlgtest_on_dialog(on_dialog, nullptr);
        win_dlgtest_answer_boxes(nullptr, 0);
    }
    // Takes the hook away again, so dialogs opened outside this fixture don't reach on_dialog.
    void TearDown() override { win_dlgtest_on_dialog(nullptr, nullptr); }
    // Stores the script and opens the dialog; on_dialog then runs the script inside WinDlgBox. The
    // call returns only when the dialog has ended, so scripts may capture the test's locals by
    // reference. The result is the value given to WinDismissDlg or the id of the command that
    // ended the dialog.
    ULONG run(ULONG id, std::function<void(HWND)> s, HWND owner = HWND_DESKTOP,
              PFNWP proc = recording_proc)
    {
        script = std::move(s);
        return WinDlgBox(HWND_DESKTOP, owner, proc, NULLHANDLE, id, nullptr);
    }
    // The window's rectangle is in its own coordinates and starts at 0, so half of right and top
    // is the centre.
    static POINTL middle(HWND h)
    {
        RECTL r;
        WinQueryWindowRect(h, &r);
        return POINTL{r.xRight / 2, r.yTop / 2};
    }
    // Processes the messages before returning, so the caller can check the effect at once.
    static void click(HWND h)
    {
        POINTL m = middle(h);
        ASSERT_TRUE(win_test_click(h, m.x, m.y, 1));
        win_test_process();
    }
    // Clicks the centre of the item's rectangle, asked for anew on each call because items move
    // when others are inserted or deleted.
    static void item_click(HWND list, LONG i, bool twice)
    {
        RECTL r;
        ASSERT_TRUE(win_dlgtest_item_rect(list, i, &r));
        LONG x = (r.xLeft + r.xRight) / 2, y = (r.yBottom + r.yTop) / 2;
        ASSERT_TRUE(twice ? win_test_double_click(list, x, y, 1) : win_test_click(list, x, y, 1));
        win_test_process();
    }
    // Cuts the result to a LONG. Callers that expect an item index or LIT_NONE narrow it further
    // to SHORT.
    static LONG send(HWND h, ULONG msg, MPARAM a, MPARAM b)
    {
        return (LONG)LONGFROMMR(WinSendMsg(h, msg, a, b));
    }
    HAB hab = 0;
    // Holds up to 255 bytes and the terminator, ample for the short texts of these tests.
    static std::string text(HWND h)
    {
        char b[256];
        WinQueryWindowText(h, sizeof b, b);
        return b;
    }
};

TEST_F(Controls, LayoutIsInDialogUnitsFromTheLowerLeft)
{
    // Must be the font the dialogs use, since a dialog unit is a quarter of its average character
    // width and an eighth of its height. With a width of 6 and a height of 16, the 200 by 120
    // dialog is 300 by 240 pixels.
    QFontMetrics m(gpi_font_from_name("9.WarpSans"));
    LONG cw = m.averageCharWidth(), ch = m.height();
    run(DLG_PLAIN, [&](HWND dlg) {
        SWP d, c;
        WinQueryWindowPos(dlg, &d);
        // The size in the template is the size of the whole dialog window; title bar and border
        // add nothing to it.
        EXPECT_EQ(d.cx, 200 * cw / 4);
        EXPECT_EQ(d.cy, 120 * ch / 8);
        WinQueryWindowPos(WinWindowFromID(dlg, ID_LIST), &c);
        EXPECT_EQ(c.x, 4 * cw / 4);
        EXPECT_EQ(c.y, 40 * ch / 8);
        EXPECT_EQ(c.cx, 120 * cw / 4);
        // The OK button near the bottom edge is shown near the bottom of the dialog's picture.
        LONG ok_y = 2 * ch / 8 + (14 * ch / 8) / 2;
        POINTL p{8 * cw / 4, ok_y};
        // Maps the point from the dialog to the button. With a height of 16, ok_y is 4 + 14 = 18
        // and the button starts at 4, so y becomes 14, inside its 28 pixels. A picture counted
        // from the top would put the point far outside.
        WinMapWindowPoints(dlg, WinWindowFromID(dlg, DID_OK), &p, 1);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, 14 * ch / 8);
        WinDismissDlg(dlg, 7);
    });
}

TEST_F(Controls, DialogsPartlyOffTheScreenAreMovedOntoIt)
{
    LONG sx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
         sy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // The template lies 400 units left of the screen and 30000 up, so x and y both need
    // correcting. All four edges are checked because the whole dialog has to fit, not just its
    // corner.
    run(DLG_FAR, [&](HWND dlg) {
        SWP s;
        WinQueryWindowPos(dlg, &s);
        EXPECT_GE(s.x, 0);
        EXPECT_GE(s.y, 0);
        EXPECT_LE(s.y + s.cy, sy);
        EXPECT_LE(s.x + s.cx, sx);
        WinDismissDlg(dlg, 0);
    });
}

TEST_F(Controls, TheModalLoopDisablesTheOwnerKeepsOtherWindowsServedAndReturnsTheResult)
{
    // Static because the window procedure below is a lambda without captures, as a plain function
    // pointer requires. It outlives the test, so it is cleared first.
    static std::vector<ULONG> got;
    got.clear();
    ASSERT_TRUE(WinRegisterClass(
        hab, "DlgTestOwner",
        [](HWND h, ULONG msg, MPARAM a, MPARAM b) -> MRESULT {
            // Keeps only application messages; the system's own, such as those for creation and
            // painting, would spoil the exact comparison below.
            if (msg >= WM_USER) got.push_back(msg);
            return WinDefWindowProc(h, msg, a, b);
        },
        0, 0));
    ULONG fcf = FCF_TITLEBAR;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "DlgTestOwner", "owner", 0,
                                    NULLHANDLE, 0, &client);
    ASSERT_NE(frame, 0u);
    // The client is passed as owner, yet it is the frame around it that must be disabled while the
    // dialog is open and enabled again afterwards.
    ULONG r = run(
        DLG_PLAIN,
        [&](HWND dlg) {
            EXPECT_FALSE(win_test_is_enabled(frame));
            // Posted and processed while the dialog is still open, so its arrival shows that the
            // modal loop serves other windows too.
            WinPostMsg(client, WM_USER + 5, MPVOID, MPVOID);
            win_test_process();
            EXPECT_EQ(got, std::vector<ULONG>({WM_USER + 5}))
                << "a posted message waited for the dialog";
            WinDismissDlg(dlg, 42);
        },
        client);
    EXPECT_EQ(r, 42u);
    EXPECT_TRUE(win_test_is_enabled(frame));
    WinDestroyWindow(frame);
}

TEST_F(Controls, KeysAndButtonsEndTheDialogThroughTheDefaultProcedure)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        ULONG result;
    };
    // None of these actions dismisses the dialog itself. Each only causes a WM_COMMAND, which
    // recording_proc passes to WinDefDlgProc, and that ends the dialog with the command's id as
    // result. Enter on Other must therefore give ID_OTHER and not the default button's DID_OK.
    const std::vector<Case> cases = {
        {"Enter in the entry field presses the default button",
         [](HWND d) { win_dlgtest_key(WinWindowFromID(d, ID_ENTRY), VK_NEWLINE, 0); }, DID_OK},
        {"Esc is DID_CANCEL",
         [](HWND d) { win_dlgtest_key(WinWindowFromID(d, ID_ENTRY), VK_ESC, 0); }, DID_CANCEL},
        {"Enter on a push button with the focus presses it",
         [](HWND d) { win_dlgtest_key(WinWindowFromID(d, ID_OTHER), VK_NEWLINE, 0); }, ID_OTHER},
        {"a click on Abbruch", [](HWND d) { click(WinWindowFromID(d, DID_CANCEL)); }, DID_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        EXPECT_EQ(run(DLG_PLAIN, c.act), c.result);
        // Exactly one command: a key handled by both the control and the dialog would show up as
        // two. The code is ignored here.
        EXPECT_EQ(
            std::count_if(notes.begin(), notes.end(),
                          [&](const Note& n) { return n.msg == WM_COMMAND && n.id == c.result; }),
            1);
    }
    // The close button exists only with a system menu; closing is DID_CANCEL.
    EXPECT_EQ(run(DLG_PLAIN,
                  [](HWND d) {
                      EXPECT_FALSE(win_dlgtest_has_close_button(d));
                      WinDismissDlg(d, 0);
                  }),
              0u);
    EXPECT_EQ(run(DLG_SYSMENU,
                  [](HWND d) {
                      EXPECT_TRUE(win_dlgtest_has_close_button(d));
                      // Only asks for closing; the dialog ends when on_dialog processes the
                      // messages after the script.
                      win_test_close_request(d);
                  }),
              (ULONG)DID_CANCEL);
}

TEST_F(Controls, CheckBoxesAndRadioGroupsFollowClicksAndMessages)
{
    run(DLG_PLAIN, [&](HWND dlg) {
        HWND check = WinWindowFromID(dlg, ID_CHECK);
        EXPECT_EQ(send(check, BM_QUERYCHECK, 0, 0), 0);
        click(check);
        EXPECT_EQ(send(check, BM_QUERYCHECK, 0, 0), 1);
        EXPECT_EQ(send(check, BM_SETCHECK, MPFROMSHORT(0), 0), 1) << "the state before";
        EXPECT_EQ(send(check, BM_QUERYCHECK, 0, 0), 0);
        // Each WS_GROUP starts a group of its own.
        HWND r[4];
        for (int k = 0; k < 4; k++)
            r[k] = WinWindowFromID(dlg, ID_R1 + k);
        // The order matters: r2 comes last and must clear r1, its partner, but leave r3 set, which
        // was clicked in between. That gives 0, 1, 1, 0.
        click(r[0]);
        click(r[2]);
        click(r[1]);
        std::vector<LONG> states;
        for (HWND h : r)
            states.push_back(send(h, BM_QUERYCHECK, 0, 0));
        EXPECT_EQ(states, std::vector<LONG>({0, 1, 1, 0}));
        EXPECT_EQ(std::count(notes.begin(), notes.end(), Note{WM_CONTROL, ID_R2, BN_CLICKED}), 1);
        // The cursor keys move within a group and set the button they reach, round its ends.
        for (int i = 0; i < 2; i++) {
            // The focus moves with each step, so the target is looked up again. From r2 the first
            // Down wraps to r1 and the second returns to r2.
            win_dlgtest_key(win_dlgtest_focused(), VK_DOWN, 0);
            win_test_process();
        }
        states.clear();
        for (HWND h : r)
            states.push_back(send(h, BM_QUERYCHECK, 0, 0));
        EXPECT_EQ(states, std::vector<LONG>({0, 1, 1, 0})) << "two steps in a group of two";
        // The two steps above end where they began; this single one from r2 to r1 shows that the
        // keys do change the state. The other pair must stay as it was.
        win_dlgtest_key(r[1], VK_UP, 0);
        win_test_process();
        states.clear();
        for (HWND h : r)
            states.push_back(send(h, BM_QUERYCHECK, 0, 0));
        EXPECT_EQ(states, std::vector<LONG>({1, 0, 1, 0}));
        EXPECT_EQ(win_dlgtest_focused(), r[0]);
        // Tab into the group reaches the button that is set.
        click(r[1]);
        // r1 has the tab stop in the template but r2 is set, so the focus must go to r2.
        win_dlgtest_key(check, VK_TAB, 0);
        EXPECT_EQ(win_dlgtest_focused(), r[1]);
        WinDismissDlg(dlg, 0);
    });
}

TEST_F(Controls, EntryFieldsTakeTypedTextWithinTheirLimitAndReportFocusLoss)
{
    run(DLG_PLAIN, [&](HWND dlg) {
        HWND entry = WinWindowFromID(dlg, ID_ENTRY);
        EXPECT_EQ(text(entry), "start");
        WinSetWindowText(entry, "");
        win_test_process();
        // The limit counts bytes, not characters. The field is emptied first so that all five are
        // free.
        EXPECT_EQ(send(entry, EM_SETTEXTLIMIT, MPFROMSHORT(5), 0), TRUE);
        ASSERT_TRUE(win_dlgtest_type(entry, "abc\xc3\xa4\xc3\xb6x"));  // "abcä" fills the 5 bytes
        EXPECT_EQ(text(entry), "abc\xc3\xa4");
        char shown[64];
        win_dlgtest_shown_text(entry, shown, sizeof shown);
        EXPECT_STREQ(shown, "abc\xc3\xa4") << "the field shows what it holds";
        // Room for four bytes and the terminator. The text has five, and cutting after four would
        // split the two-byte character, so only the three bytes of "abc" may come back.
        char small[5];
        EXPECT_EQ(WinQueryWindowText(entry, sizeof small, small), 3) << "never half a character";
        EXPECT_TRUE(std::count(notes.begin(), notes.end(), Note{WM_CONTROL, ID_ENTRY, EN_CHANGE}) >
                    0);
        // Tab goes on to the next tab stop, past the text without one; the field reports it.
        win_dlgtest_key(entry, VK_TAB, 0);
        EXPECT_EQ(win_dlgtest_focused(), WinWindowFromID(dlg, ID_LIST));
        // The notes go back to the opening of the dialog, so typing and setting the text must not
        // have reported a loss of focus either.
        EXPECT_EQ(std::count(notes.begin(), notes.end(), Note{WM_CONTROL, ID_ENTRY, EN_KILLFOCUS}),
                  1);
        WinDismissDlg(dlg, 0);
    });
}

TEST_F(Controls, ListsKeepTheirItemsAndReportEnterAndDoubleClickOnly)
{
    // The list is still needed after Enter has been pressed in it, so no command may close the
    // dialog.
    defaults_end_it = false;
    run(DLG_PLAIN, [&](HWND dlg) {
        HWND list = WinWindowFromID(dlg, ID_LIST);
        // The results are the positions: b at 0, d behind it at 1, a put in front at 0, and c
        // sorted between b and d at 2. Position 9 lies past the end and is refused, which leaves
        // a, b, c, d and a count of 4.
        EXPECT_EQ(send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("b")), 0);
        EXPECT_EQ(send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("d")), 1);
        EXPECT_EQ(send(list, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("a")), 0);
        EXPECT_EQ(send(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP("c")), 2);
        EXPECT_EQ(send(list, LM_INSERTITEM, MPFROMSHORT(9), MPFROMP("z")), LIT_ERROR);
        EXPECT_EQ(send(list, LM_QUERYITEMCOUNT, 0, 0), 4);
        // The cast keeps the low 16 bits, so an index or LIT_NONE compares correctly whatever the
        // upper half holds.
        EXPECT_EQ((SHORT)send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), LIT_NONE);
        send(list, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
        EXPECT_EQ((SHORT)send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), 2);
        // The search starts behind the given item, so asking from the selected item 2 finds
        // nothing more.
        EXPECT_EQ((SHORT)send(list, LM_QUERYSELECTION, MPFROMSHORT(2), 0), LIT_NONE)
            << "none after it";
        // Returns the number of items left. With a gone the list is b, c, d, and the selected c
        // has moved from 2 to 1.
        EXPECT_EQ(send(list, LM_DELETEITEM, MPFROMSHORT(0), 0), 3);
        EXPECT_EQ((SHORT)send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), 1)
            << "moves with its item";
        char buf[3];
        // The second half of the first parameter is the size of the buffer with its terminator;
        // the result is the length of the text without it.
        EXPECT_EQ(send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof buf), MPFROMP(buf)), 1);
        EXPECT_STREQ(buf, "c");

        notes.clear();
        item_click(list, 2, false);
        EXPECT_EQ((SHORT)send(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0), 2);
        EXPECT_EQ(std::count(notes.begin(), notes.end(), Note{WM_CONTROL, ID_LIST, LN_ENTER}), 0)
            << "a single click is no Enter";
        // Double click and Enter must each add one LN_ENTER. The notes aren't cleared after the
        // single click, so the total of 2 covers all three actions.
        item_click(list, 0, true);
        win_dlgtest_key(list, VK_NEWLINE, 0);
        win_test_process();
        EXPECT_EQ(std::count(notes.begin(), notes.end(), Note{WM_CONTROL, ID_LIST, LN_ENTER}), 2);
        EXPECT_EQ(
            std::count(notes.begin(), notes.end(), Note{WM_COMMAND, DID_OK, CMDSRC_PUSHBUTTON}), 0)
            << "Enter in a list is the list's";
        EXPECT_EQ(send(list, LM_DELETEALL, 0, 0), TRUE);
        EXPECT_EQ(send(list, LM_QUERYITEMCOUNT, 0, 0), 0);
        WinDismissDlg(dlg, 0);
    });
}

TEST_F(Controls, TwentyThousandItemsReachTheListInOneGo)
{
    defaults_end_it = false;
    run(DLG_PLAIN, [&](HWND dlg) {
        HWND list = WinWindowFromID(dlg, ID_LIST);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20000; i++) {
            std::string t = "C:\\dir\\" + std::to_string(i);
            // The string is gone after each round, so the list has to take a copy during the call.
            send(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t.c_str()));
        }
        send(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
        win_test_process();
        RECTL r;
        EXPECT_TRUE(win_dlgtest_item_rect(list, 19999, &r)) << "the last item is not shown";
        // The time covers inserting, selecting, processing the messages and finding the last item.
        // An insertion that reworked the whole list each time would grow with the square of the
        // count and use up the three seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        WinDismissDlg(dlg, 0);
    });
}

// Filled by book_proc in the order of the tabs, so index 0 belongs to "Eins" and index 1 to
// "Zwei".
std::vector<HWND> book_pages;

MRESULT book_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // The pages are built while the dialog is initialised, before the script looks at them. The
    // message still goes on to the default procedure.
    if (msg == WM_INITDLG) {
        HWND book = WinWindowFromID(hwnd, ID_BOOK);
        book_pages.clear();
        for (const char* tab : {"Eins", "Zwei"}) {
            // The id returned here names the page in the three messages that follow, so inserting
            // has to come first. BKA_LAST appends, which keeps the pages in the order of the loop.
            ULONG id = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, 0,
                                             MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON, BKA_LAST)));
            WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tab));
            WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(tab));
            // The page is a dialog of its own with the notebook as parent. It is only loaded, not
            // run modally, and then attached to its tab.
            HWND page = WinLoadDlg(book, hwnd, WinDefDlgProc, NULLHANDLE, DLG_PAGE, nullptr);
            WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMP(page));
            book_pages.push_back(page);
        }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(Controls, NotebookTabsTurnToTheirPages)
{
    run(
        DLG_BOOK,
        [&](HWND dlg) {
            HWND book = WinWindowFromID(dlg, ID_BOOK);
            EXPECT_EQ(send(book, BKM_QUERYPAGECOUNT, 0, 0), 2);
            // Guards the indexing below: with fewer pages the script stops here.
            ASSERT_EQ(book_pages.size(), 2u);
            EXPECT_TRUE(win_dlgtest_visible(book_pages[0])) << "the first page shows first";
            EXPECT_FALSE(win_dlgtest_visible(book_pages[1]));
            // Goes there, back and there again, so each page is both shown and hidden by a click.
            // It ends on page 1, which leaves the message below something to change.
            for (int i : {1, 0, 1}) {
                RECTL r;
                ASSERT_TRUE(win_dlgtest_item_rect(book, i, &r));
                ASSERT_TRUE(
                    win_test_click(book, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, 1));
                win_test_process();
                EXPECT_TRUE(win_dlgtest_visible(book_pages[i])) << i;
                EXPECT_FALSE(win_dlgtest_visible(book_pages[1 - i])) << i;
            }
            // Takes a page id, not an index: id 1 is the first page, so book_pages[0] must appear.
            WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(1), 0);
            win_test_process();
            EXPECT_TRUE(win_dlgtest_visible(book_pages[0]));
            // From the keyboard: Ctrl with Page Down and Page Up, round the ends.
            for (int expect : {1, 0}) {
                // Starts on the first page: the first press shows page 1, the second wraps from
                // the last page to page 0.
                win_dlgtest_key(book, VK_PAGEDOWN, KC_CTRL);
                win_test_process();
                EXPECT_TRUE(win_dlgtest_visible(book_pages[expect])) << "Page Down to " << expect;
            }
            win_dlgtest_key(book, VK_PAGEUP, KC_CTRL);
            win_test_process();
            EXPECT_TRUE(win_dlgtest_visible(book_pages[1])) << "Page Up round the start";
            WinDismissDlg(dlg, 0);
        },
        HWND_DESKTOP, book_proc);
}

// A procedure put in front of a static text sees the change a colour drop makes, and the
// text's own procedure still draws it.
PFNWP old_static = nullptr;
// Keeps only the latest change. The two drops report different values, so the first can't stand in
// for the second.
ULONG seen_change = 0;
// Notes which attribute changed and passes every message on, the noted one included. Without that
// the text would no longer be painted in its new colour.
MRESULT front_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PRESPARAMCHANGED) seen_change = LONGFROMMP(mp1);
    return old_static(hwnd, msg, mp1, mp2);
}

TEST_F(Controls, ColourDropsOnASubclassedTextReachItsProcedureAndItsPicture)
{
    run(DLG_PLAIN, [&](HWND dlg) {
        HWND t = WinWindowFromID(dlg, ID_TEXT);
        // front_proc calls this pointer for each message it gets, so it must not be null.
        old_static = WinSubclassWindow(t, front_proc);
        ASSERT_NE(old_static, nullptr);
        EXPECT_EQ((PFNWP)WinQueryWindowPtr(t, QWP_PFNWP), front_proc);
        POINTL m = middle(t);
        ASSERT_TRUE(win_test_drop_color(t, m.x, m.y, 0x2040C0, FALSE, FALSE));
        win_test_process();
        EXPECT_EQ(seen_change, (ULONG)PP_BACKGROUNDCOLOR);
        // The pixel lies in the corner, clear of the letters, so it shows the background.
        EXPECT_EQ(win_test_pixel(t, 1, 1), 0x2040C0);
        // The first flag stands for Ctrl and turns the drop into a change of the foreground.
        ASSERT_TRUE(win_test_drop_color(t, m.x, m.y, 0xC02020, TRUE, TRUE));
        win_test_process();
        EXPECT_EQ(seen_change, (ULONG)PP_FOREGROUNDCOLOR);
        WinDismissDlg(dlg, 0);
    });
}

}  // namespace
