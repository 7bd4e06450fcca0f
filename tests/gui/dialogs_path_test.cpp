// The path list dialog over a real scan of a fixture drive: its lines before and after the
// scan, names shown decoded but taken as bytes, and every way to end it.
#include <filesystem>
#include <fstream>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "platform/gpi/gpi_surface.h"
#include "resources/karu3_dialog.h"
#include "scan/scan.h"
#include "settings/listbox.h"
#include "chart/entries.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "tests/unit/chart/tree_fixture.h"
#include "tests/gui/dialogs_fixture.h"

namespace {

// The byte 0xFF occurs nowhere in valid UTF-8, so a decoder has to replace it, while a Linux file
// system keeps it as part of the name.
const std::string bad_name = "bad\xff";  // not UTF-8

// Builds a small drive whose files add up to 256 + 64 + 32 + 16 + 4 + 8 = 380 KB, the total the
// tests expect for "T:". Each test starts with no tree published and "T:" as the shown path; it
// calls scan() when it wants data, then opens the dialog through run with a callback that acts as
// the user.
class PathDialog : public DialogTest {
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        root = dir + "/driveT";
        file("big/a", 256 * 1024);
        file("mid/a", 64 * 1024);
        file("\xc3\xbcn\xc3\xaf/a", 32 * 1024);
        file(bad_name + "/a", 16 * 1024);
        file("sm/deep/a", 4 * 1024);
        file("top", 8 * 1024);
        use_drives("T=" + root);
        // The tree is global, so one left by an earlier test would hide the state before the first
        // scan.
        tree_root.store(nullptr);
        set_path(Pfad_Anzeige, "T:");
    }
    void TearDown() override
    {
        tree_root.store(nullptr);
        DialogTest::TearDown();
    }
    void file(const std::string& rel, size_t bytes)
    {
        std::filesystem::path p = std::filesystem::path(root) / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // before a scan looks at them. The sizes used are multiples of 4 KB, so length and
        // allocated size agree on a file system with 4 KB blocks.
        std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
    }
    // Reads the drive in the calling thread and publishes the result in tree_root, where the
    // dialog finds it. The ASSERT leaves only this helper: after a failed scan the test goes on
    // with no tree.
    void scan()
    {
        DirNode* tree = Pfad_Lesen("T:");
        ASSERT_NE(tree, nullptr);
        tree_root.store(std::make_shared<DirTree>(tree));
    }
    // Opens the dialog, copies its lines and cancels it. Cancelling leaves Pfad_Anzeige alone, so
    // a test can call this repeatedly and change settings in between.
    std::vector<std::string> lines_of_dialog()
    {
        std::vector<std::string> lines;
        run(DLG_PATHLIST, PeltoDlgProc, [&](HWND dlg) {
            lines = items(item(dlg, ID_PATHLIST_LIST));
            EXPECT_EQ(selection(item(dlg, ID_PATHLIST_LIST)), 0);
            click(item(dlg, DID_CANCEL));
        });
        return lines;
    }
    std::string root;
};

TEST_F(PathDialog, BeforeTheFirstScanOnlyTheNoDataLineWhichChangesNothing)
{
    EXPECT_EQ(lines_of_dialog(), std::vector<std::string>({"-> no data availabe"}));
    ULONG r = run(DLG_PATHLIST, PeltoDlgProc,
                  [&](HWND dlg) { press(item(dlg, ID_PATHLIST_LIST), VK_NEWLINE); });
    // Enter on the "no data" line ends the dialog with 1, as for a real entry, but the shown path
    // must stay as it was.
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:");
}

// Each line shows the size beside the name, and the share of the shown directory when
// percentages are on, as the legend does.
TEST_F(PathDialog, TheShownDirectoryComesFirstThenItsSubdirectoriesBiggestFirst)
{
    scan();
    WindowSettings.Prozent = 0;
    // The file "top" has no line of its own; its 8 KB appear only in the 380 KB of "T:".
    EXPECT_EQ(lines_of_dialog(),
              std::vector<std::string>({"T:  380KB", "T:\\big  256KB", "T:\\mid  64KB",
                                        "T:\\\xc3\xbcn\xc3\xaf  32KB", "T:\\" + bad_name + "  16KB",
                                        "T:\\sm  4KB"}));
    WindowSettings.Prozent = 1;
    // Shares are rounded, not cut: 64 of 380 KB is 16.8 and shows as 17%, 32 of 380 is 8.4 and
    // shows as 8%. The lines below "T:" add up to 97%, the rest being the file "top" and rounding.
    EXPECT_EQ(lines_of_dialog(),
              std::vector<std::string>({"T:  380KB  100%", "T:\\big  256KB  67%",
                                        "T:\\mid  64KB  17%", "T:\\\xc3\xbcn\xc3\xaf  32KB  8%",
                                        "T:\\" + bad_name + "  16KB  4%", "T:\\sm  4KB  1%"}));
    // A directory without subdirectories gives a single line, and the share is measured against
    // that directory, so its 4 KB are 100%.
    set_path(Pfad_Anzeige, "T:\\sm\\deep");
    EXPECT_EQ(lines_of_dialog(), std::vector<std::string>({"T:\\sm\\deep  4KB  100%"}));
    // WindowSettings is global, so the switch is set back for the tests that follow.
    WindowSettings.Prozent = 0;
}

TEST_F(PathDialog, NamesAreShownDecodedButTakenAsTheirBytes)
{
    scan();
    std::string shown_utf8, shown_bad;
    ULONG r = run(DLG_PATHLIST, PeltoDlgProc, [&](HWND dlg) {
        HWND list = item(dlg, ID_PATHLIST_LIST);
        char buf[256];
        click_item(list, 3);
        // This gives the text as displayed. The items() helper used by lines_of_dialog gives the
        // stored bytes instead, where the 0xFF is still present.
        win_dlgtest_shown_text(list, buf, sizeof buf);
        shown_utf8 = buf;
        click_item(list, 4);
        win_dlgtest_shown_text(list, buf, sizeof buf);
        shown_bad = buf;
        shot(dlg, "dialog-path.png");
        press(list, VK_NEWLINE);
    });
    EXPECT_EQ(shown_utf8, "T:\\\xc3\xbcn\xc3\xaf  32KB");
    EXPECT_EQ(shown_bad, "T:\\bad\xef\xbf\xbd  16KB");  // the invalid byte shows as U+FFFD
    EXPECT_EQ(r, 1u);
    // The path has to carry the raw byte; with U+FFFD in its place it would name a directory that
    // does not exist.
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:\\" + bad_name);
}

// A backslash inside a Linux name shows as U+29F5 in the list, and taking the line shows that
// directory: the program form keeps the name's stand-in.
TEST_F(PathDialog, ABackslashInANameShowsAsABackslashSign)
{
    file("back\\slash/a", 512 * 1024);
    scan();
    std::string shown;
    ULONG r = run(DLG_PATHLIST, PeltoDlgProc, [&](HWND dlg) {
        HWND list = item(dlg, ID_PATHLIST_LIST);
        char buf[256];
        click_item(list, 1);
        win_dlgtest_shown_text(list, buf, sizeof buf);
        shown = buf;
        shot(dlg, "dialog-path-backslash.png");
        press(list, VK_NEWLINE);
    });
    // The line goes on with the size.
    EXPECT_EQ(shown.substr(0, shown.find("  ")),
              "T:\\back\xE2\xA7\xB5"
              "slash");
    EXPECT_EQ(r, 1u);
    // The path holds U+F05C where the list shows U+29F5. A plain backslash here would read as a
    // separator and split the name in two.
    EXPECT_EQ(copy_path(Pfad_Anzeige),
              "T:\\back\xEF\x81\x9C"
              "slash");
}

// What the screen really draws for signs the dialog's and the legend's fonts lack: a glyph of a
// fallback font, never the empty box of a missing one.
TEST_F(PathDialog, TheBackslashSignAndEmojiAreDrawnFromAFallbackFont)
{
    for (const char* font : {"9.WarpSans", "8.Helv", "9.System VIO"}) {
        SCOPED_TRACE(font);
        QTextLayout layout(
            QString::fromUtf8("T:\\back\xE2\xA7\xB5slash \xF0\x9F\x98\x80 \xF0\x9F\x93\x81"),
            gpi_font_from_name(font));
        // Laying out the line makes Qt shape the text and pick fallback fonts; the glyph runs
        // below then name the font really used for each part.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 index : run.glyphIndexes()) {
                // Glyph index 0 is the font's "missing glyph" box, so any other index means that
                // the run's font has a shape for the character.
                EXPECT_NE(index, 0u) << run.rawFont().familyName().toStdString();
                glyphs++;
            }
        }
        // The text has 17 characters. Without this lower bound an empty layout would pass, since
        // the loops above would have nothing to check.
        EXPECT_GE(glyphs, 16);
    }
}

TEST_F(PathDialog, EachWayOutLeavesItsResultAndShownPath)
{
    scan();
    struct Ending {
        const char* name;
        std::function<void(PathDialog*, HWND)> act;
        ULONG result;
        std::string shown;
    };
    // The line numbers used here follow from the sizes: 0 is "T:", 1 big, 2 mid, 5 sm. An ending
    // that takes a line gives 1 and its path; one that drops the highlight gives 0 and leaves
    // "T:".
    const std::vector<Ending> endings = {
        {"Enter on mid",
         [](PathDialog* t, HWND l) {
             t->click_item(l, 2);
             t->press(l, VK_NEWLINE);
         },
         1, "T:\\mid"},
        {"double click on big", [](PathDialog* t, HWND l) { t->double_click_item(l, 1); }, 1,
         "T:\\big"},
        {"double click on the directory itself",
         [](PathDialog* t, HWND l) { t->double_click_item(l, 0); }, 1, "T:"},
        {"OK with sm highlighted",
         [](PathDialog* t, HWND l) {
             t->click_item(l, 5);
             // The action receives only the list, so the buttons are reached through its parent,
             // the dialog.
             t->click(item(WinQueryWindow(l, QW_PARENT), DID_OK));
         },
         1, "T:\\sm"},
        {"Abbruch with big highlighted",
         [](PathDialog* t, HWND l) {
             t->click_item(l, 1);
             t->click(item(WinQueryWindow(l, QW_PARENT), DID_CANCEL));
         },
         0, "T:"},
        {"Esc with mid highlighted",
         [](PathDialog* t, HWND l) {
             t->click_item(l, 2);
             t->press(l, VK_ESC);
         },
         0, "T:"},
        {"a single click",
         [](PathDialog* t, HWND l) {
             t->click_item(l, 2);
             // A click may only move the highlight. The dialog is still open here, and Esc has to
             // end it so that run can return.
             EXPECT_NE(win_dlgtest_active_dialog(), 0u) << "a single click ended the dialog";
             t->press(l, VK_ESC);
         },
         0, "T:"},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        // Endings that take a line change the shown path, so each one starts again from "T:".
        set_path(Pfad_Anzeige, "T:");
        ULONG r = run(DLG_PATHLIST, PeltoDlgProc,
                      [&](HWND dlg) { e.act(this, item(dlg, ID_PATHLIST_LIST)); });
        EXPECT_EQ(r, e.result);
        EXPECT_EQ(copy_path(Pfad_Anzeige), e.shown);
    }
}

TEST_F(PathDialog, TakingAnEntryIsTraced)
{
    scan();
    // Switched on only after the scan, so that the scan itself adds no trace lines.
    trace_on = 1;
    run(DLG_PATHLIST, PeltoDlgProc,
        [&](HWND dlg) { double_click_item(item(dlg, ID_PATHLIST_LIST), 1); });
    trace_on = 0;
    std::vector<std::string> lines = trace_lines("listbox");
    ASSERT_EQ(lines.size(), 3u);
    // The lines are compared as whole texts, number column included, so any change to how they are
    // written shows up here.
    EXPECT_EQ(lines[0], "PeltoDlgProc   |listbox     |0094| Listbox-dlg: LN-enter ");
    EXPECT_EQ(lines[1], "PeltoDlgProc   |listbox     |0133|  -- Hallo3 --");
    EXPECT_EQ(lines[2], "PeltoDlgProc   |listbox     |0134| T:\\big");
}

}  // namespace

// Directories wide enough that their lines are made in parts: every line (as far as the list's
// texts can be read by index) as a fresh extraction sorted gives it, with its size and share,
// and a line far down, past what a SHORT counts too, is taken as its entry's path.
TEST_F(PathDialog, AWideDirectoryListsEveryLineInOrderAndTakesTheOneChosen)
{
    // far is the line that gets double-clicked. 31000 still fits a SHORT, whose maximum is 32767;
    // 123457 fits neither a SHORT nor a USHORT.
    struct Case {
        int subdirs;
        LONG far;
    } cases[] = {{32000, 31000}, {150000, 123457}};
    WindowSettings.Prozent = 1;
    for (const Case& c : cases) {
        std::vector<FixtureDir> children;
        for (int i = 0; i < c.subdirs; i++) {
            // Gives just 13 different sizes, 0 to 48 KB (i = 1 gives 28 KB, i = 2 gives 4 KB), so
            // thousands of entries tie. The expected order therefore comes from sort_entries
            // itself and not from a simpler sort by size.
            uint64_t alloc = 4096ull * ((i * 7) % 13);
            std::string name = "d" + std::to_string(i) + (i % 11 == 4 ? "\xEF\x81\x9C" : "");
            children.push_back(fixture_leaf(name, alloc, alloc / 2, 1));
        }
        publish_fixture(fixture_dir("T:", 4096 * 6, 100, 1, std::move(children)));
        set_path(Pfad_Anzeige, "T:");
        LONG n = 0;
        DirEntry* e = nullptr;
        // Hands back an array that this test has to free with delete[]: the directory itself
        // first, then one entry for each subdirectory, hence n = subdirs + 1.
        liefere_Ausgabedaten("T:", &n, &e);
        ASSERT_EQ(n, c.subdirs + 1);
        // Taken before sorting, while entry 0 is known to be the directory itself; the shares are
        // measured against it.
        uint64_t total = e[0].tree_alloc;
        sort_entries(0, n - 1, e);
        std::vector<std::string> want;
        // The list's texts can be read by index up to 32767 only. The first case is compared in
        // full, 32001 lines; the second in its first 32768.
        for (LONG i = 0; i < n && i <= 32767; i++) {
            char size[32], share[32];
            format_size_text(e[i].tree_alloc, size);
            format_share_text(1, e[i].tree_alloc, total, share);
            // strspn counts the leading blanks of the formatted size and share, and adding that
            // count to the array skips them, so exactly two blanks separate the columns.
            want.push_back(shown_name(e[i].name) + "  " + (size + std::strspn(size, " ")) + "  " +
                           (share + std::strspn(share, " ")));
        }
        // Copied out because the entries are freed before the dialog runs.
        std::string taken = e[c.far].name;
        delete[] e;
        std::vector<std::string> lines;
        ULONG r = run(DLG_PATHLIST, PeltoDlgProc, [&](HWND dlg) {
            lines = items(item(dlg, ID_PATHLIST_LIST));
            double_click_item(item(dlg, ID_PATHLIST_LIST), c.far);
        });
        // Guards the indexing below: with fewer lines than expected, lines[k] would run past the
        // end.
        ASSERT_GE(lines.size(), want.size()) << c.subdirs;
        for (size_t k = 0; k < want.size(); k++)
            ASSERT_EQ(lines[k], want[k]) << k;
        EXPECT_EQ(r, 1u);
        EXPECT_EQ(copy_path(Pfad_Anzeige), taken) << c.subdirs;
    }
    WindowSettings.Prozent = 0;
}
