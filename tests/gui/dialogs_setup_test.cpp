// The setup notebook driven through its pages: what it shows, what "Sichern", "Abbruch" and
// the close button leave in memory and in the profile, the printer field's focus loss.
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "resources/karu3_dialog.h"
#include "settings/globalset.h"
#include "settings/setup.h"
#include "shell/globals.h"
#include "tests/gui/dialogs_fixture.h"

namespace {

// Name parts for the screenshot files, in the order of the notebook's pages, so index k belongs to
// page(k).
const char* const page_names[SETUP_PAGE_COUNT] = {"start",  "path",    "colour",
                                                  "drives", "printer", "exclude"};

// Sets up known settings and offers the helpers that work the notebook as a user does. A test sets
// the globals, opens the notebook through run, clicks and types in the callback, and afterwards
// compares the globals and the profile, because the two can differ: cancelling, for one, leaves
// the profile alone.
class SetupDialog : public DialogTest {
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        use_drives("");
        ASSERT_EQ(chdir(drive_dir('C').c_str()), 0);
        // Colours a user might pick (the screenshot of the page shows them), on a background
        // that is not the default one.
        static const ULONG picked[] = {0x0000FF, 0xFF0000, 0xFF00FF, 0x00A000, 0x00FFFF, 0xFFFF00,
                                       0x000080, 0x800000, 0x800080, 0x004000, 0x008080, 0x808000};
        // The twelve colours repeat over the 64 entries, so slice_colors[6] is 0x000080, which the
        // seventh segment field is later checked against.
        for (int k = 0; k < 64; k++)
            slice_colors[k] = picked[k % 12];
        WindowSettings.Col_Background = 0xC0C0C0;
        WindowSettings.Prozent = 0;
        Spalten = 1;
    }
    HWND page(int k) { return setup_pages[k]; }
    HWND notebook(HWND dlg) { return item(dlg, ID_SETUP_NOTEBOOK); }
    // The controls of a page are worked only after it has been turned to. The ASSERT leaves only
    // this helper, so a test goes on after a page failed to show.
    void turn_to(HWND dlg, int k)
    {
        click_item(notebook(dlg), k);
        ASSERT_TRUE(win_dlgtest_visible(page(k))) << "page " << k << " not shown";
    }
    // Clears an entry field and types a new text, as a user selects all and types over it.
    void retype(HWND field, const char* t)
    {
        ASSERT_TRUE(win_dlgtest_key(field, VK_HOME, 0));
        ASSERT_TRUE(win_dlgtest_key(field, VK_END, KC_SHIFT));
        ASSERT_TRUE(win_dlgtest_key(field, VK_DELETE, 0));
        // An empty text stops after the deletion, which is how a test leaves the field blank.
        if (*t) {
            ASSERT_TRUE(win_dlgtest_type(field, t));
        }
    }
    ULONG check(HWND p, ULONG id)
    {
        return LONGFROMMR(WinSendDlgItemMsg(p, id, BM_QUERYCHECK, MPVOID, MPVOID));
    }
    // The bytes of a USHORT as the profile holds them, low byte first: 3 gives "\x03\x00". The
    // braces build a string of exactly two characters, zero bytes included.
    static std::string le16(USHORT v) { return std::string{(char)(v & 0xFF), (char)(v >> 8)}; }
};

TEST_F(SetupDialog, PagesShowTheSettingsInMemory)
{
    Auto_Start = 0;
    Mousing_Scan_yes = 1;
    Start_LW_yes = 1;
    Start_Drive = 'Q';  // no such drive: it heads the list all the same
    // Bit n stands for the letter 'A' + n, so bit 3 is D. That drive is missing from the start
    // drive list below, and its box is the only one checked on page 3.
    No_Drive = 1u << 3;
    Max_Path_Len = 25;
    WindowSettings.Prozent = 1;
    Spalten = 2;
    strcpy(DruckerName, "out.txt");
    std::vector<std::string> tabs_seen;
    run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
        EXPECT_TRUE(win_dlgtest_has_close_button(dlg));
        EXPECT_EQ(LONGFROMMR(WinSendMsg(notebook(dlg), BKM_QUERYPAGECOUNT, MPVOID, MPVOID)), 6u);
        EXPECT_EQ(check(page(0), ID_AUTO_START), 0u);
        EXPECT_EQ(check(page(0), ID_MOUSING_SCAN), 1u);
        EXPECT_EQ(check(page(0), ID_START_LW_YES), 1u);
        EXPECT_EQ(items(item(page(0), ID_START_DRIVE)), std::vector<std::string>({"Q", "C", "E"}));
        EXPECT_EQ(selection(item(page(0), ID_START_DRIVE)), 0);
        EXPECT_EQ(text(item(page(1), ID_MAX_PATH_LEN)), "25");
        EXPECT_EQ(check(page(1), ID_PROZENT), 1u);
        EXPECT_EQ(check(page(1), ID_ONE_COLUMN), 0u);
        EXPECT_EQ(check(page(1), ID_TWO_COLUMNS), 1u);
        // Starts at 2 because the page has no boxes for A and B.
        for (int n = 2; n < 26; n++)
            EXPECT_EQ(check(page(3), ID_NO_DRIVE_BASE + n), n == 3 ? 1u : 0u) << n;
        EXPECT_EQ(text(item(page(4), ID_DRUCKER_NAME)), "out.txt");
        // Field k shows slice colour k - 1 on the chart's background.
        ULONG fg = 0, bg = 0, found = 0;
        HWND seg7 = item(page(2), ID_FIRST_SEGMENT + 6);
        // QPF_NOINHERIT asks for the colour set on the field itself; one inherited from the page
        // or the dialog would not count.
        WinQueryPresParam(seg7, PP_FOREGROUNDCOLOR, 0, &found, 4, &fg, QPF_NOINHERIT);
        WinQueryPresParam(seg7, PP_BACKGROUNDCOLOR, 0, &found, 4, &bg, QPF_NOINHERIT);
        EXPECT_EQ(fg, 0x000080u);
        EXPECT_EQ(bg, 0xC0C0C0u);
        // The fields run from ID_FIRST_SEGMENT + 0 to + 29, so the next id must not exist.
        EXPECT_EQ(WinWindowFromID(page(2), ID_FIRST_SEGMENT + 30), 0u);
        for (int k = 0; k < SETUP_PAGE_COUNT; k++) {
            turn_to(dlg, k);
            shot(dlg, std::string("dialog-setup-") + page_names[k] + ".png");
        }
        press(notebook(dlg), VK_ESC);
    });
}

TEST_F(SetupDialog, SichernStoresEveryGlobalKeyWithItsLength)
{
    // Each switch starts opposite to what is expected in the end, so a click that has no effect is
    // noticed.
    Auto_Start = 1;
    Mousing_Scan_yes = 0;
    Scan_Save = 1;
    Start_LW_yes = 0;
    Start_Drive = 'C';
    No_Drive = 0;
    Max_Path_Len = 0;
    strcpy(DruckerName, "karu3.dat");
    ULONG r = run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
        turn_to(dlg, 0);
        click(item(page(0), ID_AUTO_START));
        click(item(page(0), ID_MOUSING_SCAN));
        EXPECT_EQ(check(page(0), ID_SCAN_SAVE), 1u);
        click(item(page(0), ID_SCAN_SAVE));
        // The list is headed by the current start drive and then gives the drives found, so C
        // appears twice and index 3 is E.
        ASSERT_TRUE(win_dlgtest_choose(item(page(0), ID_START_DRIVE), 3));  // "C", "C", "D", "E"
        settle();
        turn_to(dlg, 1);
        retype(item(page(1), ID_MAX_PATH_LEN), "40");
        click(item(page(1), ID_THREE_COLUMNS));
        click(item(page(1), ID_PROZENT));
        turn_to(dlg, 3);
        // C, D and E are bits 2, 3 and 4, so No_Drive becomes 4 + 8 + 16 = 28.
        for (char c : std::string("CDE"))
            click(item(page(3), ID_NO_DRIVE_BASE + (c - 'A')));
        turn_to(dlg, 4);
        retype(item(page(4), ID_DRUCKER_NAME), "bericht.txt");
        click(item(dlg, DID_OK));
    });
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(stored("Global", "Auto_Start"), le16(0));
    EXPECT_EQ(stored("Global", "Mousing_Scan_yes"), le16(1));
    EXPECT_EQ(stored("Global", "Scan_Save"), le16(0));
    EXPECT_EQ(Scan_Save.load(), 0);
    EXPECT_EQ(stored("Global", "Start_LW_yes"), le16(0));
    EXPECT_EQ(stored("Global", "Start_Drive"), "E");
    EXPECT_EQ(stored("Global", "No_Drive"), le32(28));
    EXPECT_EQ(stored("Global", "Max_Path_Len"), le32(40));
    EXPECT_EQ(stored("Global", "Spalten"), le16(3));
    std::string name("bericht.txt");
    // The printer name is stored as its whole 64-byte field, padded with zeros, and not just up to
    // the end of the text.
    name.resize(64, '\0');
    EXPECT_EQ(stored("Global", "DruckerName"), name);
    EXPECT_EQ(Auto_Start.load(), 0);
    EXPECT_EQ(Start_Drive.load(), 'E');
    EXPECT_EQ(No_Drive.load(), 28u);
    EXPECT_EQ(Max_Path_Len.load(), 40u);
    EXPECT_EQ(Spalten.load(), 3);
    EXPECT_EQ(WindowSettings.Prozent.load(), 1);
    EXPECT_STREQ(DruckerName, "bericht.txt");
}

// The sixth page: the stored patterns listed, one added through the field, one removed, a bad
// one refused with its reason; "Sichern" stores the list and the cache switch, and a notebook
// opened again shows them as stored.
TEST_F(SetupDialog, ExclusionsAreEditedStoredAndReadBack)
{
    {
        // The pattern list is guarded by exclude_lock; the lock is given up before the dialog
        // runs.
        std::lock_guard<std::mutex> hold(exclude_lock);
        Exclude_Patterns = {"*.o", "/var/cache"};
    }
    Exclude_Caches = 0;
    ULONG r = run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
        turn_to(dlg, SETUP_EXCLUDE_PAGE);
        HWND p = page(SETUP_EXCLUDE_PAGE);
        HWND list = item(p, ID_EXCLUDE_LIST);
        EXPECT_EQ(items(list), std::vector<std::string>({"*.o", "/var/cache"}));
        EXPECT_EQ(check(p, ID_EXCLUDE_CACHES), 0u);
        retype(item(p, ID_EXCLUDE_PATTERN), "node_modules");
        click(item(p, ID_EXCLUDE_ADD));
        retype(item(p, ID_EXCLUDE_PATTERN), "[oops");
        click(item(p, ID_EXCLUDE_ADD));
        // The refusal comes as a message box, recorded as title and text with "|" between them.
        // The bad pattern must not reach the list.
        EXPECT_EQ(boxes(),
                  std::vector<std::string>({"Ausschluss|Ungültiges Muster \"[oops\": [ ohne ]"}));
        EXPECT_EQ(text(item(p, ID_EXCLUDE_PATTERN)), "[oops") << "kept for mending";
        click_item(list, 0);
        click(item(p, ID_EXCLUDE_REMOVE));
        EXPECT_EQ(items(list), std::vector<std::string>({"/var/cache", "node_modules"}));
        click(item(p, ID_EXCLUDE_CACHES));
        shot(dlg, "dialog-setup-exclude-edited.png");
        click(item(dlg, DID_OK));
    });
    EXPECT_EQ(r, 1u);
    // Each pattern is followed by one zero byte: 10 + 1 + 12 + 1 = 24. The length is passed
    // explicitly because the string would otherwise end at the first zero.
    EXPECT_EQ(stored("Global", "Exclude"), std::string("/var/cache\0node_modules\0", 24));
    EXPECT_EQ(stored("Global", "Exclude_Caches"), le16(1));
    {
        std::lock_guard<std::mutex> hold(exclude_lock);
        EXPECT_EQ(Exclude_Patterns, std::vector<std::string>({"/var/cache", "node_modules"}));
    }
    EXPECT_EQ(Exclude_Caches.load(), 1);

    // Read back from the profile alone, as the next start does.
    {
        std::lock_guard<std::mutex> hold(exclude_lock);
        // Memory is emptied first, so whatever the second notebook shows can only have come from
        // the profile.
        Exclude_Patterns.clear();
    }
    Exclude_Caches = 0;
    load_global_settings();
    run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
        turn_to(dlg, SETUP_EXCLUDE_PAGE);
        HWND p = page(SETUP_EXCLUDE_PAGE);
        EXPECT_EQ(items(item(p, ID_EXCLUDE_LIST)),
                  std::vector<std::string>({"/var/cache", "node_modules"}));
        EXPECT_EQ(check(p, ID_EXCLUDE_CACHES), 1u);
        // Every pattern removed: the profile holds an empty list, and nothing is left out.
        for (int k = 0; k < 2; k++) {
            // Index 0 both times, because the remaining pattern moves up after the first removal.
            click_item(item(p, ID_EXCLUDE_LIST), 0);
            click(item(p, ID_EXCLUDE_REMOVE));
        }
        click(item(dlg, DID_OK));
    });
    // Put in so that loading has something to replace: if a stored empty list were taken for a
    // missing one, "stale" would remain.
    Exclude_Patterns = {"stale"};
    load_global_settings();
    EXPECT_EQ(Exclude_Patterns, std::vector<std::string>());
}

TEST_F(SetupDialog, TheCloseButtonSavesLikeSichernButEndsWithZero)
{
    Mousing_Scan_yes = 1;
    ULONG r = run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
        turn_to(dlg, 0);
        click(item(page(0), ID_MOUSING_SCAN));
        ASSERT_TRUE(win_test_close_request(dlg));
    });
    // The result is the same 0 as for "Abbruch", so a caller cannot tell from it whether settings
    // were saved; the checks below look at memory and profile instead.
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(Mousing_Scan_yes.load(), 0);
    EXPECT_EQ(stored("Global", "Mousing_Scan_yes"), le16(0));
    // Saving writes the settings the user did not touch as well: this key is there although no
    // drive box was clicked.
    EXPECT_EQ(stored("Global", "No_Drive"), le32(0));
}

TEST_F(SetupDialog, AbbruchAndEscStoreNothing)
{
    for (ULONG how : {(ULONG)DID_CANCEL, (ULONG)VK_ESC}) {
        Mousing_Scan_yes = 1;
        ULONG r = run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
            turn_to(dlg, 0);
            click(item(page(0), ID_MOUSING_SCAN));
            if (how == DID_CANCEL)
                click(item(dlg, DID_CANCEL));
            else
                press(item(page(0), ID_MOUSING_SCAN), VK_ESC);
        });
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(Mousing_Scan_yes.load(), 1);
        // "<missing>" is what stored() gives for a key that is not in the profile, so this rules
        // out even a write of the old value.
        EXPECT_EQ(stored("Global", "Mousing_Scan_yes"), "<missing>");
    }
}

TEST_F(SetupDialog, ThePrinterNameChangesWhenItsFieldLosesTheFocusAndIsCutAt63Bytes)
{
    // 62 ASCII letters and a two-byte character: the 64-byte field keeps 62, never half of it.
    std::string typed = std::string(62, 'n') + "\xc3\xa4" + "rest";
    ULONG r = run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
        turn_to(dlg, 4);
        HWND field = item(page(4), ID_DRUCKER_NAME);
        // Typing alone changes only the field. DruckerName follows when Tab moves the focus away,
        // which the checks before and after the key show.
        retype(field, "neu.txt");
        EXPECT_STREQ(DruckerName, "karu3.dat") << "taken before the field lost the focus";
        press(field, VK_TAB);
        EXPECT_STREQ(DruckerName, "neu.txt");
        // The text is 62 + 2 + 4 = 68 bytes long. The array has room for 63 and the closing zero,
        // and byte 63 is the first half of the two-byte character, so the cut goes back to 62.
        retype(field, typed.c_str());
        press(field, VK_TAB);
        EXPECT_EQ(std::string(DruckerName), std::string(62, 'n'));
        EXPECT_EQ(DruckerName[63], '\0');
        EXPECT_EQ(text(field), std::string(62, 'n')) << "the field shows what was taken";
        click(item(dlg, DID_CANCEL));
    });
    EXPECT_EQ(r, 0u);
    // The name was taken at the focus loss, before "Abbruch", which does not undo it but keeps it
    // out of the profile.
    EXPECT_EQ(std::string(DruckerName), std::string(62, 'n'));  // kept for the run
    EXPECT_EQ(stored("Global", "DruckerName"), "<missing>");
}

TEST_F(SetupDialog, MaxPathLenTextThatIsNoNumberStoresZero)
{
    struct Case {
        const char* typed;
        ULONG value;
    };
    for (Case c : {Case{"", 0}, Case{"abc", 0}, Case{"  12x", 12}, Case{"+7", 7}, Case{"30", 30}}) {
        SCOPED_TRACE(c.typed);
        // A value that none of the cases gives, so a 0 afterwards was really written and is not a
        // leftover.
        Max_Path_Len = 99;
        run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
            turn_to(dlg, 1);
            retype(item(page(1), ID_MAX_PATH_LEN), c.typed);
            click(item(dlg, DID_OK));
        });
        EXPECT_EQ(Max_Path_Len.load(), c.value);
        EXPECT_EQ(stored("Global", "Max_Path_Len"), le32(c.value));
    }
}

// The segment fields and drive boxes are placed by formula; the corners of their grids.
TEST_F(SetupDialog, ComputedFieldsLieOnTheirGrids)
{
    // Looks a control up in the dialog template itself, so no window is needed. An unknown dialog
    // or id gives nullptr, which the last two checks rely on.
    auto find = [](ULONG dlg, USHORT id) -> const PMCONTROLDEF* {
        const PMDLGTEMPLATE* t = WinQueryDlgTemplate(dlg);
        for (ULONG i = 0; t && i < t->ccontrols; i++)
            if (t->controls[i].id == id) return &t->controls[i];
        return nullptr;
    };
    struct Case {
        ULONG dlg;
        USHORT id;
        const char* text;
        SHORT x, y, cx, cy;
    };
    // Segments stand ten to a column, 12 units apart and counted downwards: 112 - 9 * 12 = 4, with
    // columns 53 apart (7, 60, 113). Drive boxes stand six to a column, 17 apart: 104 - 5 * 17 =
    // 19, with columns 42 apart, so Z, the 24th, lies at 13 + 3 * 42 = 139.
    for (Case c : {Case{DLG_SETUP_PAGE4, 4501, "Segment 1", 7, 112, 50, 10},
                   Case{DLG_SETUP_PAGE4, 4510, "Segment 10", 7, 4, 50, 10},
                   Case{DLG_SETUP_PAGE4, 4511, "Segment 11", 60, 112, 50, 10},
                   Case{DLG_SETUP_PAGE4, 4530, "Segment 30", 113, 4, 50, 10},
                   Case{DLG_SETUP_PAGE5, 5103, "C", 13, 104, 24, 10},
                   Case{DLG_SETUP_PAGE5, 5108, "H", 13, 19, 24, 10},
                   Case{DLG_SETUP_PAGE5, 5109, "I", 55, 104, 24, 10},
                   Case{DLG_SETUP_PAGE5, 5126, "Z", 139, 19, 24, 10}}) {
        const PMCONTROLDEF* d = find(c.dlg, c.id);
        ASSERT_NE(d, nullptr) << c.id;
        EXPECT_STREQ(d->text, c.text);
        EXPECT_EQ((std::vector<SHORT>{d->x, d->y, d->cx, d->cy}),
                  (std::vector<SHORT>{c.x, c.y, c.cx, c.cy}))
            << c.text;
    }
    // The ids just outside the two ranges: after the thirtieth segment, and B, before the first
    // drive box.
    EXPECT_EQ(find(DLG_SETUP_PAGE4, 4531), nullptr);
    EXPECT_EQ(find(DLG_SETUP_PAGE5, 5102), nullptr);
}

// Leading blanks and one sign are accepted, then digits up to the first other character. "-1"
// wraps to the largest ULONG, while a number that is too large is held at that value: twenty nines
// would leave a different remainder if they merely wrapped. In "+-3" the second sign ends the
// number before any digit, which gives 0.
TEST(ParseNumber, BlanksSignDigitsAndOverflow)
{
    struct Case {
        const char* text;
        ULONG value;
    };
    for (Case c :
         {Case{"", 0}, Case{"x1", 0}, Case{" \t42abc", 42}, Case{"-1", 0xFFFFFFFFu}, Case{"+-3", 0},
          Case{"4294967295", 0xFFFFFFFFu}, Case{"99999999999999999999", 0xFFFFFFFFu}})
        EXPECT_EQ(parse_number(c.text), c.value) << c.text;
}

}  // namespace
