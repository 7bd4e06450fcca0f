// The dialogs of what a scan found, over a real scan of a fixture drive: the largest files by
// size and by date, Return showing a file's directory, the types with their shares.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "resources/karu3_dialog.h"
#include "scan/findings.h"
#include "scan/scan_private.h"
#include "settings/largest.h"
#include "shell/globals.h"
#include "tests/gui/dialogs_fixture.h"

namespace {

// Builds a small directory tree on disk as drive T:, reads it with the program's own scan and
// drives the dialogs that list the result. The published findings and tree_root outlast a test, so
// they are emptied around each one and a test starts as if nothing had been scanned. A test that
// expects file lines must call scan() before it opens a dialog; the no-data test depends on
// leaving that call out.
class FindingsDialog : public DialogTest {
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        root = dir + "/driveT";
        // Sizes and dates apart: the biggest is the oldest.
        file("big/film.MKV", 400 * 1024, 1000000000);
        file("mid/inner/song.mp3", 100 * 1024, 1500000000);
        file("small/note.txt", 20 * 1024, 1700000000);
        file("small/readme", 8 * 1024, 1600000000);
        use_drives("T=" + root);
        set_path(Pfad_Anzeige, "T:");
        publish_findings(nullptr);
    }
    void TearDown() override
    {
        publish_findings(nullptr);
        tree_root.store(nullptr);
        DialogTest::TearDown();
    }
    void file(const std::string& rel, size_t bytes, time_t mtime)
    {
        std::filesystem::path p = std::filesystem::path(root) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
        // The temporary stream above is closed at the end of its statement, so no later write can
        // move the time set here. Both access and modification time get the same value.
        struct utimbuf t = {mtime, mtime};
        utime(p.c_str(), &t);
    }
    void scan()
    {
        // The scope has to exist before the drive is read, because its result is taken from it
        // once the reading is done.
        FindingsScope scope;
        DirNode* root_node = Pfad_Lesen("T:");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(root_node, nullptr);
        auto tree = std::make_shared<DirTree>(root_node);
        tree_root.store(tree);
        publish_findings(scope.take(tree));
    }
    // The paths of the dialog's lines, in order (each line ends with its path).
    static std::vector<std::string> paths(const std::vector<std::string>& lines)
    {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            out.push_back(l.substr(l.rfind("  T:") + 2));
        return out;
    }
    std::string root;
};

TEST_F(FindingsDialog, LargestFilesBySizeAndByDateAndReturnShowsTheDirectory)
{
    scan();
    std::vector<std::string> by_size, by_date, first;
    ULONG r = run(DLG_LARGEST, LargestDlgProc, [&](HWND dlg) {
        HWND list = item(dlg, ID_LARGEST_LIST);
        first = items(list);
        by_size = paths(first);
        // Sorting refills the same list, so its lines are read again after each click. Going back
        // to size must restore the first order, on which the index clicked below depends.
        click(item(dlg, ID_SORT_DATE));
        by_date = paths(items(list));
        click(item(dlg, ID_SORT_SIZE));
        EXPECT_EQ(paths(items(list)), by_size);
        shot(dlg, "dialog-largest.png");
        // Index 1 is the second largest file, song.mp3. It lies two levels deep, so the path
        // expected at the end, T:\mid\inner, shows that just the file name is cut off.
        click_item(list, 1);
        press(list, VK_NEWLINE);
    });
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(by_size, (std::vector<std::string>{"T:\\big\\film.MKV", "T:\\mid\\inner\\song.mp3",
                                                 "T:\\small\\note.txt", "T:\\small\\readme"}));
    EXPECT_EQ(by_date, (std::vector<std::string>{"T:\\small\\note.txt", "T:\\small\\readme",
                                                 "T:\\mid\\inner\\song.mp3", "T:\\big\\film.MKV"}));
    ASSERT_FALSE(first.empty());
    // film.MKV has 400 * 1024 = 409600 bytes, shown as 400KB.
    EXPECT_NE(first[0].find("400KB"), std::string::npos) << first[0];
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:\\mid\\inner");
}

TEST_F(FindingsDialog, BeforeAScanOnlyTheNoDataLine)
{
    std::vector<std::string> lines;
    ULONG r = run(DLG_LARGEST, LargestDlgProc, [&](HWND dlg) {
        lines = items(item(dlg, ID_LARGEST_LIST));
        press(item(dlg, ID_LARGEST_LIST), VK_NEWLINE);
    });
    // Return on the no-data line still closes the dialog, but with 0 instead of 1 and with the
    // shown path unchanged.
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(lines, std::vector<std::string>({"-> no data availabe"}));
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:");
}

TEST_F(FindingsDialog, TypesWithTheirSharesBiggestFirst)
{
    scan();
    std::vector<std::string> lines;
    ULONG r = run(DLG_TYPES, TypesDlgProc, [&](HWND dlg) {
        lines = items(item(dlg, ID_TYPES_LIST));
        shot(dlg, "dialog-types.png");
        click(item(dlg, DID_OK));
    });
    EXPECT_EQ(r, 0u);
    // "Als Torte" asks the window for the types' pie.
    r = run(DLG_TYPES, TypesDlgProc, [&](HWND dlg) { click(item(dlg, ID_TYPES_PIE)); });
    EXPECT_EQ(r, 1u);
    ASSERT_EQ(lines.size(), 4u);
    // The order follows the sizes 400, 100, 20 and 8 KB. The blank after each name makes the whole
    // type match, MKV is expected in lower case, and readme, which has no extension, counts as
    // "(ohne)".
    const char* order[] = {"mkv ", "mp3 ", "txt ", "(ohne) "};
    for (size_t k = 0; k < 4; k++)
        EXPECT_EQ(lines[k].rfind(order[k], 0), 0u) << lines[k];
    EXPECT_NE(lines[0].find("%"), std::string::npos) << lines[0];
}

}  // namespace
