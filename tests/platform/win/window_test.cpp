// Windows and procedures: the creation sequence, the procedure chain, window words, texts,
// relations, error information and strings.
#include <cstring>
#include <string>
#include <vector>

#include <QAccessible>
#include <QWidget>

#include "platform/win/qt/pm_qt.h"
#include "platform/win/win_private.h"
#include "tests/platform/win/fixture.h"

// Creates windows and checks what callers can observe: the messages a procedure gets, the handles,
// words and texts read back, and the error a failed call leaves. Failures are read in two steps,
// first a 0 or FALSE result, then the error record, which tells the reason. Resources must be
// registered before a window or string that draws on them. The accessible items are read back
// through Qt, not through the calls that set them.
TEST(WinCreateStdWindow, ClientSeesCreateDuringTheCallThenSizeAndOnePaint)
{
    HAB hab = gui_start();
    WinSetResources(fixture_resources());
    WinRegisterClass(hab, "Seq", gui_recording_proc, CS_SIZEREDRAW, 0);
    ULONG fcf = fixture_fcf;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "Seq", "nix", 0, 0, 1, &client);
    ASSERT_TRUE(frame && client);
    // WM_CREATE came while the call ran, before any position was set.
    EXPECT_TRUE(gui_sequence_is(client, {{WM_CREATE, sent}, {WM_SHOW, sent}}));
    WinSetWindowPos(frame, HWND_TOP, 10, 10, 300, 200, 0x8B);
    win_test_process();
    // The list still holds the messages from creation, so the whole history is compared. WM_SIZE
    // is sent directly, while WM_PAINT comes through the queue, and just once.
    EXPECT_TRUE(gui_sequence_is(
        client, {{WM_CREATE, sent}, {WM_SHOW, sent}, {WM_SIZE, sent}, {WM_PAINT, posted}}));
    gui_messages.clear();
    WinDestroyWindow(frame);
    EXPECT_TRUE(gui_sequence_is(client, {{WM_DESTROY, sent}}));
    EXPECT_FALSE(WinIsWindow(hab, client));
}

TEST(WinCreateStdWindow, MissingResourceOrClassFailsWithAnError)
{
    HAB hab = gui_start();
    WinSetResources(fixture_resources());
    WinRegisterClass(hab, "Seq", gui_recording_proc, 0, 0);
    // One thing is wrong per row. The first three ask for a menu, accelerator table or icon under
    // an id that has none; the last names a class nobody registered.
    struct {
        ULONG fcf;
        ULONG id;
        const char* cls;
        ERRORID error;
    } cases[] = {
        {FCF_MENU, 7, "Seq", PMERR_RESOURCE_NOT_FOUND},
        {FCF_ACCELTABLE, 2, "Seq", PMERR_RESOURCE_NOT_FOUND},
        {FCF_ICON, 43, "Seq", PMERR_RESOURCE_NOT_FOUND},
        {FCF_TITLEBAR, 1, "NoSuchClass", PMERR_INVALID_CLASS},
    };
    for (auto& c : cases) {
        HWND client = 0;
        ULONG fcf = c.fcf;
        EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, c.cls, "x", 0, 0, c.id, &client), 0u)
            << c.fcf;
        EXPECT_EQ(client, 0u);
        EXPECT_EQ(WinGetLastError(hab), c.error) << c.fcf;
    }
}

// outer_proc calls this without a check, so it must hold the replaced procedure before the title
// bar gets its next message.
static PFNWP chained = nullptr;
static std::vector<std::string> calls;

static MRESULT outer_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER) calls.push_back("outer");
    return chained(hwnd, msg, mp1, mp2);
}

// End of the chain for WM_USER: it answers 7 and passes nothing on. Everything else goes to
// WinDefWindowProc, not to the title bar's own procedure, which is out of the chain while this one
// is set.
static MRESULT inner_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER) {
        calls.push_back("inner");
        return MRFROMLONG(7);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(WinSubclassWindow, ProceduresFormAChainAndTheOldOneComesBack)
{
    TestWindow w = fixture_window();
    HWND tb = WinWindowFromID(w.frame, FID_TITLEBAR);
    ASSERT_TRUE(tb);
    PFNWP own = (PFNWP)WinQueryWindowPtr(tb, QWP_PFNWP);
    ASSERT_TRUE(own);
    ASSERT_TRUE(WinSetWindowPtr(tb, QWP_PFNWP, (PVOID)inner_proc));
    // Returns the procedure it replaces, here inner_proc, which outer_proc then needs as its next
    // link.
    chained = WinSubclassWindow(tb, outer_proc);
    EXPECT_EQ(chained, inner_proc);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(tb, WM_USER, nullptr, nullptr)), 7u);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
    // Posted messages go through the same chain.
    calls.clear();
    WinPostMsg(tb, WM_USER, nullptr, nullptr);
    win_test_process();
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
    // Setting the original over outer_proc takes both test procedures out at once, as only
    // outer_proc led to inner_proc.
    EXPECT_EQ(WinSubclassWindow(tb, own), outer_proc);
    calls.clear();
    WinSendMsg(tb, WM_USER, nullptr, nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST(WinQueryWindow, FrameControlsClientAndOwners)
{
    TestWindow w = fixture_window();
    EXPECT_EQ(WinQueryWindow(w.client, QW_PARENT), w.frame);
    EXPECT_EQ(WinQueryWindow(w.client, QW_OWNER), w.frame);
    EXPECT_EQ(WinQueryWindow(w.frame, QW_PARENT), HWND_DESKTOP);
    EXPECT_EQ(WinWindowFromID(w.frame, FID_CLIENT), w.client);
    for (ULONG id : {FID_TITLEBAR, FID_MENU, FID_SYSMENU, FID_MINMAX}) {
        HWND part = WinWindowFromID(w.frame, id);
        ASSERT_TRUE(part) << id;
        EXPECT_EQ(WinQueryWindow(part, QW_PARENT), w.frame);
        EXPECT_EQ(WinQueryWindowUShort(part, QWS_ID), id);
    }
    EXPECT_EQ(WinWindowFromID(w.frame, 4711), 0u);
    EXPECT_EQ(WinQueryWindow(0x12345, QW_PARENT), 0u);
    EXPECT_EQ(WinGetLastError(gui_start()), (ERRORID)PMERR_INVALID_HWND);
}

TEST(WinSetWindowText, FrameTitleIsTheTitleBarsAndQueryCutsWhole)
{
    TestWindow w = fixture_window();
    ASSERT_TRUE(WinSetWindowText(w.frame, "KARU3 V1.42  C:\\Größe"));
    char buf[64];
    // Lengths are bytes without the closing zero: 21 characters, but ö and ß take two bytes each,
    // so 23.
    EXPECT_EQ(WinQueryWindowText(WinWindowFromID(w.frame, FID_TITLEBAR), sizeof buf, buf), 23);
    EXPECT_STREQ(buf, "KARU3 V1.42  C:\\Größe");
    char title[64];
    ASSERT_TRUE(win_test_frame_title(w.frame, title, sizeof title));
    EXPECT_STREQ(title, "KARU3 V1.42  C:\\Größe");
    // 19 bytes would end inside the two-byte "ö": the text stops before it.
    char small[20];
    // The result is the number of bytes copied, 18, not the 23 of the full text.
    EXPECT_EQ(WinQueryWindowText(w.frame, sizeof small, small), 18);
    EXPECT_STREQ(small, "KARU3 V1.42  C:\\Gr");
}

TEST(WinQueryWindowULong, StyleShowsVisibilityAndUserWordsKeepValues)
{
    HAB hab = gui_start();
    WinRegisterClass(hab, "Words", gui_recording_proc, 0, 8);
    HWND h =
        WinCreateWindow(HWND_OBJECT, "Words", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_TRUE(h);
    EXPECT_TRUE(WinSetWindowULong(h, 4, 0xDEADBEEF));
    EXPECT_EQ(WinQueryWindowULong(h, 4), 0xDEADBEEFu);
    // A 64-bit pointer needs eight bytes, 0 to 7, so the word at 4 must not be relied on after
    // this line.
    EXPECT_TRUE(WinSetWindowPtr(h, 0, (PVOID)&hab));
    EXPECT_EQ(WinQueryWindowPtr(h, 0), (PVOID)&hab);
    EXPECT_FALSE(WinSetWindowULong(h, 8, 1));  // past the class's 8 bytes
    EXPECT_EQ(WinGetLastError(hab), (ERRORID)PMERR_INVALID_PARAMETER);
    TestWindow w = fixture_window();
    EXPECT_TRUE(WinQueryWindowULong(w.frame, QWL_STYLE) & WS_VISIBLE);
    WinShowWindow(w.frame, FALSE);
    EXPECT_FALSE(WinQueryWindowULong(w.frame, QWL_STYLE) & WS_VISIBLE);
}

TEST(WinGetErrorInfo, MessageIsFoundThroughTheOffsetArray)
{
    HAB hab = gui_start();
    EXPECT_EQ(WinGetErrorInfo(hab), nullptr);  // nothing failed yet
    EXPECT_EQ(WinQueryWindow(0x4321, QW_OWNER), 0u);
    ERRINFO* e = WinGetErrorInfo(hab);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->idError, (ERRORID)PMERR_INVALID_HWND);
    // As the fatal-error report reads it: offset to 16-bit offsets, the first to the text.
    const char* base = (const char*)e;
    SHORT first;
    // Both offsets count from the start of the block. memcpy reads the 16-bit value without
    // needing an aligned address.
    memcpy(&first, base + e->offaoffszMsg, sizeof first);
    EXPECT_STREQ(base + first, "Ungültiges Fensterhandle");
    // The caller gives the block back; the text and its offsets are reached through e, so base
    // must not be used after this.
    EXPECT_TRUE(WinFreeErrorInfo(e));
    EXPECT_EQ(WinGetErrorInfo(hab), nullptr);  // reading it cleared it
}

TEST(WinLoadString, CopiesTheTextAndCutsToTheBuffer)
{
    HAB hab = gui_start();
    WinSetResources(fixture_resources());
    char buf[256];
    EXPECT_EQ(WinLoadString(hab, 0, 267, sizeof buf, buf), 19);
    EXPECT_STREQ(buf, "Daten fehlen (noch)");
    char small[6];
    // Room for 6 leaves 5 characters and the closing zero, and the count is again what was copied.
    EXPECT_EQ(WinLoadString(hab, 0, 266, sizeof small, small), 5);
    EXPECT_STREQ(small, "Laufw");
    EXPECT_EQ(WinLoadString(hab, 0, 999, sizeof buf, buf), 0);
    // The buffer still held the earlier text; a failed load must leave an empty string instead.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(WinGetLastError(hab), (ERRORID)PMERR_RESOURCE_NOT_FOUND);
}

// The language is taken when the resources are registered; a text without English stays German.
TEST(WinLoadString, MenusStringsAndButtonsFollowTheLanguageOfTheEnvironment)
{
    HAB hab = gui_start();
    // The English row expects a German sub_item because that text has no English; "C" gives German
    // as well.
    const struct {
        const char* lang;
        const char* string;
        const char* bar_item;
        const char* sub_item;
        const char* cancel;
    } cases[] = {
        {"en_US.UTF-8", "No data (yet)", "~Scan", "~Laufwerk\tF5", "Cancel"},
        {"de_DE.UTF-8", "Daten fehlen (noch)", "~Einlesen", "~Laufwerk\tF5", "Abbruch"},
        {"C", "Daten fehlen (noch)", "~Einlesen", "~Laufwerk\tF5", "Abbruch"},
    };
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        // Order matters: LANG first, then the registration that reads it, then the window whose
        // menu texts are checked.
        WinSetResources(fixture_resources());
        char buf[64];
        WinLoadString(hab, 0, 267, sizeof buf, buf);
        EXPECT_STREQ(buf, c.string) << c.lang;
        EXPECT_STREQ(win_msgbox_button_text(MBID_CANCEL), c.cancel) << c.lang;
        TestWindow w = fixture_window();
        HWND bar = WinWindowFromID(w.frame, FID_MENU);
        // Low half the item id, high half the buffer size. buf still holds the previous text, so a
        // query that wrote nothing would fail the comparison.
        WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(220, sizeof buf), MPFROMP(buf));
        EXPECT_STREQ(buf, c.bar_item) << c.lang;
        // Item 202 belongs to a submenu, yet the bar is asked: the query must find items below it.
        WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(202, sizeof buf), MPFROMP(buf));
        EXPECT_STREQ(buf, c.sub_item) << c.lang;
        WinDestroyWindow(w.frame);
    }
    // The environment belongs to the whole process, so later tests would otherwise run under the
    // last row's value.
    setenv("LANG", "C.UTF-8", 1);
}

// The entries kept for screen readers go with their window, also when it goes with its frame,
// and a window that is gone takes none.
TEST(WinSetAccessibleItems, TheListGoesWithItsWindow)
{
    TestWindow a = fixture_window();
    TestWindow b = fixture_window(400, 60);
    // Counts are compared with this starting value, as lists of other windows may exist.
    ULONG before = win_test_accessible_lists();
    PCSZ texts[] = {"eins, 1KB", "zwei, 2KB"};
    ASSERT_TRUE(WinSetAccessibleItems(a.client, "A:", 2, texts, 0));
    ASSERT_TRUE(WinSetAccessibleItems(b.client, "B:", 2, texts, 1));
    EXPECT_EQ(win_test_accessible_lists(), before + 2);
    WinDestroyWindow(a.frame);
    EXPECT_EQ(win_test_accessible_lists(), before + 1);
    EXPECT_FALSE(WinSetAccessibleItems(a.client, "A:", 2, texts, 0));
    EXPECT_EQ(win_test_accessible_lists(), before + 1);
    // Only the client goes this time; its list must not wait for the frame.
    WinDestroyWindow(b.client);
    EXPECT_EQ(win_test_accessible_lists(), before);
    WinDestroyWindow(b.frame);
}

namespace {
// Reads the items as a screen reader would, as accessible children of the client's widget, and
// marks the selected ones. Without an accessible interface the result is empty.
std::vector<std::string> items_read(HWND client)
{
    std::vector<std::string> out;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pm_widget(client));
    for (int k = 0; list && k < list->childCount(); k++)
        out.push_back(list->child(k)->text(QAccessible::Name).toStdString() +
                      (list->child(k)->state().selected ? " [selected]" : ""));
    return out;
}
}  // namespace

// One item says something new (the chart's line for the rest naming another entry): the list
// reads it where it was, the selection stays; an item past the end or a window gone takes none.
TEST(WinSetAccessibleItem, OneItemTakesItsNewTextInItsPlace)
{
    TestWindow w = fixture_window();
    PCSZ texts[] = {"eins, 1KB", "... 2 weitere, 3KB"};
    ASSERT_TRUE(WinSetAccessibleItems(w.client, "A:", 2, texts, 1));
    ASSERT_TRUE(WinSetAccessibleItem(w.client, 1, "... 2 weitere, 3KB; Nr. 3 (1KB, 33%): drei"));
    EXPECT_EQ(items_read(w.client),
              (std::vector<std::string>{"eins, 1KB",
                                        "... 2 weitere, 3KB; Nr. 3 (1KB, 33%): drei [selected]"}));
    ASSERT_TRUE(WinSetAccessibleItem(w.client, 0, "eins, 2KB"));
    EXPECT_EQ(items_read(w.client),
              (std::vector<std::string>{"eins, 2KB",
                                        "... 2 weitere, 3KB; Nr. 3 (1KB, 33%): drei [selected]"}));
    // Two items have the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(WinSetAccessibleItem(w.client, 2, "past the end"));
    EXPECT_FALSE(WinSetAccessibleItem(w.client, -1, "before the start"));
    WinDestroyWindow(w.frame);
    EXPECT_FALSE(WinSetAccessibleItem(w.client, 0, "gone"));
}
