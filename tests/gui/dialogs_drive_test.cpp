// The drive dialog on the offscreen desktop: its lines, the ways to accept or cancel, the
// not-ready question with both answers, and a hung drive.
#include <QImage>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "platform/dos.h"
#include "platform/dos/kit/dos_hooks.h"
#include "resources/karu3_dialog.h"
#include "settings/drivedlg.h"
#include "settings/drives.h"
#include "shell/globals.h"
#include "tests/gui/dialogs_fixture.h"

namespace {

class DriveDialog : public DialogTest {
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        use_drives("");
        ASSERT_EQ(chdir(drive_dir('C').c_str()), 0);
        set_path(Pfad_Messen, "C:");
        set_path(Pfad_Anzeige, "C:\\sub");
        title_bytes = 7;
        title_files = 7;
    }
    void TearDown() override
    {
        dos_hooks_reset();
        DialogTest::TearDown();
    }
    ULONG current_disk()
    {
        ULONG disk = 0, map = 0;
        EXPECT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
        return disk;
    }
};

TEST_F(DriveDialog, ListsTheCurrentDriveFirstThenEveryDriveAsALine)
{
    std::vector<std::string> lines;
    run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        HWND combo = item(dlg, ID_DRIVE_COMBO);
        lines = items(combo);
        EXPECT_EQ(selection(combo), 0);
        shot(dlg, "dialog-drive.png");
        press(combo, VK_ESC);
    });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "C");
    std::regex line(
        "([CDE])  T:[ 0-9]{4,} (MB|KB|B )  F:[ 0-9]{4,} (MB|KB|B )  V:.{11}  N:.{8}  Type:3");
    for (size_t i = 1; i < lines.size(); i++) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
        EXPECT_EQ(m[1].str()[0], "CDE"[i - 1]);
        EXPECT_EQ(m[2], m[3]) << "free space takes the unit of the total";
    }
}

// Free is what the user may still use, as df and the file manager say, not the blocks that the
// file system keeps for root besides.
TEST_F(DriveDialog, FreeSpaceIsWhatTheUserCanUse)
{
    struct statvfs sv;
    ASSERT_EQ(statvfs(drive_dir('C').c_str(), &sv), 0);
    const double mb = 1048576.0;
    double available = (double)sv.f_bavail * sv.f_frsize / mb;
    double free_in_all = (double)sv.f_bfree * sv.f_frsize / mb;
    double total = (double)sv.f_blocks * sv.f_frsize / mb;
    // Other tests write meanwhile; the two figures must lie further apart than that.
    double slack = total / 200 + 16;
    if (free_in_all - available < 4 * slack)
        GTEST_SKIP() << "this file system keeps no blocks for root";
    std::vector<std::string> lines;
    run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        lines = items(item(dlg, ID_DRIVE_COMBO));
        click(item(dlg, DID_CANCEL));
    });
    ASSERT_GE(lines.size(), 2u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[1], m, std::regex("^C  T: *([0-9]+) MB  F: *([0-9]+) MB")))
        << lines[1];
    EXPECT_NEAR(std::stod(m[1]), total, 1.0);
    EXPECT_NEAR(std::stod(m[2]), available, slack) << "in all " << free_in_all;
}

// Dark pixels of a picture: what text is drawn with.
struct Ink {
    QImage image;
    bool at(int x, int y) const
    {
        QRgb p = image.pixel(x, y);
        return qRed(p) < 96 && qGreen(p) < 96 && qBlue(p) < 96;
    }
    bool row(int y, int x0, int x1) const
    {
        for (int x = x0; x < x1; x++)
            if (at(x, y)) return true;
        return false;
    }
    bool column(int x, int y0, int y1) const
    {
        for (int y = y0; y < y1; y++)
            if (at(x, y)) return true;
        return false;
    }
    // The rows [top, bottom) of each line of text between the picture's rows y0 and y1.
    std::vector<std::pair<int, int>> lines(int x0, int x1, int y0, int y1) const
    {
        std::vector<std::pair<int, int>> out;
        for (int y = y0; y < y1; y++) {
            if (!row(y, x0, x1)) continue;
            int top = y;
            while (y < y1 && row(y, x0, x1))
                y++;
            out.push_back({top, y});
        }
        return out;
    }
    // The columns [left, right) of each glyph of a line, and the height of the first glyph.
    std::vector<std::pair<int, int>> glyphs(int x0, int x1, std::pair<int, int> line) const
    {
        std::vector<std::pair<int, int>> out;
        for (int x = x0; x < x1; x++) {
            if (!column(x, line.first, line.second)) continue;
            int left = x;
            while (x < x1 && column(x, line.first, line.second))
                x++;
            out.push_back({left, x});
        }
        return out;
    }
    int height(std::pair<int, int> glyph, std::pair<int, int> line) const
    {
        int top = line.second, bottom = line.first;
        for (int y = line.first; y < line.second; y++)
            for (int x = glyph.first; x < glyph.second; x++)
                if (at(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
        return bottom - top;
    }
};

// The drive lines are set in a fixed-pitch font as big as the dialog's own text: the capital
// that begins a line stands as tall as the "O" of "OK", and each line's "T:" column begins at the
// same place whatever its drive letter.
TEST_F(DriveDialog, TheListReadsLikeTheButtonsAndItsColumnsAlign)
{
    std::string file;
    SWP list{}, ok{};
    run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        WinQueryWindowPos(item(dlg, ID_DRIVE_COMBO), &list);
        WinQueryWindowPos(item(dlg, DID_OK), &ok);
        file = shot(dlg, "dialog-drive-font.png");
        click(item(dlg, DID_CANCEL));
    });
    Ink ink{QImage(QString::fromStdString(file))};
    ASSERT_FALSE(ink.image.isNull()) << file;
    int h = ink.image.height();
    // Picture rows run downwards, the window's y upwards.
    auto rows = [&](const SWP& w) { return std::pair<int, int>{h - w.y - w.cy, h - w.y}; };
    auto [list_top, list_bottom] = rows(list);
    // Line 0, the bare current letter, is highlighted in light text; the drive lines follow in
    // dark text, above the entry field at the list's bottom.
    std::vector<std::pair<int, int>> lines =
        ink.lines(list.x + 2, list.x + list.cx - 2, list_top + 2, list_bottom - 2);
    ASSERT_GE(lines.size(), 4u) << "three drive lines and the entry field";
    auto [ok_top, ok_bottom] = rows(ok);
    std::vector<std::pair<int, int>> label =
        ink.lines(ok.x + 4, ok.x + ok.cx - 4, ok_top + 3, ok_bottom - 3);
    ASSERT_GE(label.size(), 1u);  // the mnemonic's underline lies below, a band of its own
    std::vector<std::pair<int, int>> ok_glyphs = ink.glyphs(ok.x + 4, ok.x + ok.cx - 4, label[0]);
    ASSERT_FALSE(ok_glyphs.empty());
    int ok_height = ink.height(ok_glyphs[0], label[0]);
    int t_column = -1;
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        std::vector<std::pair<int, int>> g = ink.glyphs(list.x + 2, list.x + list.cx - 2, lines[k]);
        ASSERT_GE(g.size(), 3u);
        int letter = ink.height(g[0], lines[k]);
        EXPECT_GE(letter * 4, ok_height * 3)
            << "drive letter " << letter << " px, OK " << ok_height;
        EXPECT_LE(letter, ok_height + 3);
        if (t_column < 0) t_column = g[1].first;
        EXPECT_EQ(g[1].first, t_column) << "the T: column moved";
    }
}

TEST_F(DriveDialog, ExcludedDrivesAreNeitherQueriedNorListed)
{
    No_Drive = 1u << 3;
    dos_hook_drive_hang('D', TRUE);  // a query of D would take the whole budget
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        lines = items(item(dlg, ID_DRIVE_COMBO));
        click(item(dlg, DID_CANCEL));
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 5), "C  T:");
    EXPECT_EQ(lines[2].substr(0, 5), "E  T:");
}

// Each way out of the dialog: its result, the paths it leaves and the current drive.
struct Ending {
    const char* name;
    std::function<void(DriveDialog*, HWND)> act;
    ULONG result;
    const char* measured;
    const char* shown;
    ULONG disk;
    bool titles_cleared;
};

TEST_F(DriveDialog, EachWayOutLeavesItsResultPathsAndCurrentDrive)
{
    auto list = [](HWND dlg) { return WinWindowFromID(dlg, ID_DRIVE_COMBO); };
    std::vector<Ending> endings = {
        {"Enter on D",
         [&](DriveDialog* t, HWND d) {
             t->click_item(list(d), 2);
             t->press(list(d), VK_NEWLINE);
         },
         1, "D:", "D:", 4, true},
        {"double click on E", [&](DriveDialog* t, HWND d) { t->double_click_item(list(d), 3); }, 1,
         "E:", "E:", 5, true},
        {"OK with D highlighted",
         [&](DriveDialog* t, HWND d) {
             t->click_item(list(d), 2);
             t->click(item(d, DID_OK));
         },
         1, "D:", "D:", 3, true},
        {"Enter on the current drive's letter",
         [&](DriveDialog* t, HWND d) { t->press(list(d), VK_NEWLINE); }, 1, "C:", "C:", 3, true},
        {"Abbruch",
         [&](DriveDialog* t, HWND d) {
             t->click_item(list(d), 2);
             t->click(item(d, DID_CANCEL));
         },
         0, "C:", "C:\\sub", 3, false},
        {"Esc",
         [&](DriveDialog* t, HWND d) {
             t->click_item(list(d), 3);
             t->press(list(d), VK_ESC);
         },
         0, "C:", "C:\\sub", 3, false},
        // OK with nothing highlighted ends with 1 all the same and changes nothing.
        {"OK with nothing highlighted",
         [&](DriveDialog* t, HWND d) {
             WinSendMsg(list(d), LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
             t->click(item(d, DID_OK));
         },
         1, "C:", "C:\\sub", 3, false},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(chdir(drive_dir('C').c_str()), 0);
        set_path(Pfad_Messen, "C:");
        set_path(Pfad_Anzeige, "C:\\sub");
        title_files = 7;
        ULONG r = run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) { e.act(this, dlg); });
        EXPECT_EQ(r, e.result);
        EXPECT_EQ(copy_path(Pfad_Messen), e.measured);
        EXPECT_EQ(copy_path(Pfad_Anzeige), e.shown);
        EXPECT_EQ(current_disk(), e.disk);
        EXPECT_EQ(title_files.load(), e.titles_cleared ? 0u : 7u);
    }
}

TEST_F(DriveDialog, ASingleClickOnlyHighlights)
{
    HWND list = 0;
    LONG highlighted = -1;
    ULONG r = run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        list = item(dlg, ID_DRIVE_COMBO);
        click_item(list, 3);
        settle();
        highlighted = selection(list);
        EXPECT_EQ(win_dlgtest_active_dialog(), dlg) << "a single click ended the dialog";
        click(item(dlg, DID_CANCEL));
    });
    EXPECT_EQ(highlighted, 3);
    EXPECT_EQ(r, 0u);
}

TEST_F(DriveDialog, NotReadyDriveAnsweredYesIsExcludedAndStoredAtOnce)
{
    dos_hook_drive_hang('E', TRUE);
    ULONG yes = MBID_YES;
    win_dlgtest_answer_boxes(&yes, 1);
    std::vector<std::string> lines;
    run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        lines = items(item(dlg, ID_DRIVE_COMBO));
        click(item(dlg, DID_CANCEL));
    });
    EXPECT_EQ(boxes(), std::vector<std::string>(
                           {"Laufwerk E nicht bereit|Nicht mehr abfragen? (SETUP-LW)"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 1), "D");
    EXPECT_EQ(No_Drive.load(), 1u << 4);
    EXPECT_EQ(stored("Global", "No_Drive"), le32(1u << 4));
}

TEST_F(DriveDialog, NotReadyDriveKeptIsListedWithZeroFiguresAndNothingStored)
{
    dos_hook_drive_hang('E', TRUE);
    ULONG no = MBID_NO;
    win_dlgtest_answer_boxes(&no, 1);
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration opened{};
    std::vector<std::string> lines;
    run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        opened = std::chrono::steady_clock::now() - start;
        lines = items(item(dlg, ID_DRIVE_COMBO));
        click(item(dlg, DID_CANCEL));
    });
    // The hung query counts as not ready after its budget of 2 s; the boxes were answered
    // at once.
    EXPECT_LT(opened, std::chrono::milliseconds(3000));
    EXPECT_EQ(boxes(), std::vector<std::string>(
                           {"Laufwerk E nicht bereit|Nicht mehr abfragen? (SETUP-LW)",
                            "Laufwerk E nicht bereit|Das Laufwerk wird wieder abgefragt"}));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "E  T:   0 B   F:   0 B   V:             N:          Type:0");
    EXPECT_EQ(No_Drive.load(), 0u);
    EXPECT_EQ(stored("Global", "No_Drive"), "<missing>");
}

TEST_F(DriveDialog, EnterWithNothingSelectedWarnsAndStaysOpen)
{
    ULONG ok = MBID_OK;
    win_dlgtest_answer_boxes(&ok, 1);
    ULONG r = run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
        HWND list = item(dlg, ID_DRIVE_COMBO);
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMSHORT(FALSE));
        press(list, VK_NEWLINE);
        settle();
        EXPECT_EQ(win_dlgtest_active_dialog(), dlg);
        click(item(dlg, DID_CANCEL));
    });
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(boxes(), std::vector<std::string>({"Error on CBN_ENTER|DosSetDefaultDisk"}));
}

TEST(FormatDriveLine, UnitsWidthsAndCutsOfEveryField)
{
    struct Case {
        uint64_t total, free;
        ULONG type;
        const char* fs;
        const char* label;
        const char* line;
    };
    const Case cases[] = {
        // The unit follows the total; the test is strictly greater.
        {1048576, 524288, 3, "ext4", "root",
         "C  T:1024 KB  F: 512 KB  V:root         N:ext4      Type:3"},
        {1048577, 1048576, 3, "ext4", "root",
         "C  T:   1 MB  F:   1 MB  V:root         N:ext4      Type:3"},
        {1024, 1024, 3, "tmpfs", "", "C  T:1024 B   F:1024 B   V:             N:tmpfs     Type:3"},
        {1025, 10, 4, "nfs", "", "C  T:   1 KB  F:   0 KB  V:             N:nfs       Type:4"},
        // Figures past 4 GiB do not wrap; the column widens.
        {5ull << 40, 1ull << 40, 3, "btrfs", "data",
         "C  T:5242880 MB  F:1048576 MB  V:data         N:btrfs     Type:3"},
        // Label cut to 11 characters, name to 8; a UTF-8 label is cut between characters.
        {0, 0, 3, "fuseblk", "averylonglabel",
         "C  T:   0 B   F:   0 B   V:averylongla  N:fuseblk   Type:3"},
        {0, 0, 3, "ext4", "/home/j\xc3\xb6rg/x",
         "C  T:   0 B   F:   0 B   V:/home/j\xc3\xb6rg/  N:ext4      Type:3"},
    };
    for (const Case& c : cases) {
        DriveInfo info{};
        info.total_bytes = c.total;
        info.free_bytes = c.free;
        info.fs_type = c.type;
        snprintf(info.fs_name, sizeof info.fs_name, "%s", c.fs);
        snprintf(info.volume_label, sizeof info.volume_label, "%s", c.label);
        EXPECT_EQ(format_drive_line(2, info), c.line);
    }
}

}  // namespace
