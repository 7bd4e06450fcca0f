// Comparing with a saved scan through the real window: the dialog that lists the drive's saved
// scans, the legend's changes with the title's date, the path list and the growth pie.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chart/shown.h"
#include "chart/entries.h"
#include "platform/dos.h"
#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/compare.h"
#include "scan/saved.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"
#include "tests/support/gui.h"

namespace fs = std::filesystem;

namespace {

int64_t local_time(int mday, int hour, int min)
{
    std::tm t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_isdst = -1;
    return (int64_t)std::mktime(&t);
}

std::string size_text(uint64_t bytes)
{
    char text[16];
    format_size_text(bytes, text);
    return text + std::strspn(text, " ");
}

bool has(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& i : items)
        out += i + "\n";
    return out;
}

using Script = std::function<void(HWND dlg, ULONG id)>;
void run_script(HWND dlg, ULONG id, void* ctx)
{
    (*static_cast<Script*>(ctx))(dlg, id);
    win_test_process();
    if (win_dlgtest_active_dialog() == dlg) {
        ADD_FAILURE() << "dialog " << id << " stayed open";
        WinDismissDlg(dlg, 0);
    }
}

// A command of the main window whose dialog the script works through.
void command_with_dialog(MainApp& app, USHORT cmd, Script script)
{
    int calls = 0;
    Script counted = [&](HWND dlg, ULONG id) {
        calls++;
        script(dlg, id);
    };
    win_dlgtest_on_dialog(run_script, &counted);
    WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    app.pump_until([&] { return calls > 0 && win_dlgtest_active_dialog() == 0; }, 5000);
    win_dlgtest_on_dialog(nullptr, nullptr);
    EXPECT_EQ(calls, 1);
}

// Pixels drawn in the right end of the entry's legend line, where the change stands.
LONG change_ink(const std::string& path)
{
    LONG k = shown_index(path);
    ShownEntry e;
    if (!shown_entry(k, &e)) return -1;
    RECTL end = e.line;
    end.xLeft = e.line.xRight - 8;
    return gui_count_other_colour(hwnd_client, end, WindowSettings.Col_Background.load());
}

class Compare : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Two saved scans of the fixture as it was; then big grows by 3 MiB, small goes and
        // fresh comes.
        DirNode* was = Pfad_Lesen("T:");
        ASSERT_TRUE(was);
        before_alloc = was->tree_alloc;
        before_files = was->tree_files;
        ASSERT_EQ(save_scan(was, app.f.root, local_time(20, 9, 15)), 0u);
        ASSERT_EQ(save_scan(was, app.f.root, local_time(24, 18, 3)), 0u);
        free_tree(was);
        std::ofstream(app.f.root + "/big/grown.bin") << std::string(3 << 20, 'g');
        fs::remove_all(app.f.root + "/small");
        fs::create_directories(app.f.root + "/fresh");
        std::ofstream(app.f.root + "/fresh/f.bin") << std::string(100000, 'f');
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.wait_for_chart("T:", 6)) << app.title();
        // The run's own scan is saved too; it heads the list.
        wait_for_save();
    }
    void TearDown() override
    {
        forget_baseline();
        show_growth = 0;
    }
    // Chooses the saved scan of line `line` in the dialog; returns the dialog's lines. With
    // `picture` the dialog is saved as it shows, in docs/ too when KARU3_DOCS_DIR is set.
    std::vector<std::string> choose(SHORT line, const char* picture = nullptr)
    {
        std::vector<std::string> lines;
        command_with_dialog(app, ID_COMPARE, [&](HWND dlg, ULONG id) {
            EXPECT_EQ(id, (ULONG)DLG_COMPARE);
            HWND list = WinWindowFromID(dlg, ID_COMPARE_LIST);
            lines = gui_list_items(list);
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(line), MPFROMSHORT(TRUE));
            if (picture) save_picture(dlg, picture);
            EXPECT_TRUE(win_dlgtest_key(list, VK_NEWLINE, 0));
        });
        return lines;
    }
    // Saves what the window shows as NAME.png, or NAME-en.png in English.
    void save_picture(HWND hwnd, const std::string& name)
    {
        win_test_process();
        std::string file = name + (DosQueryLanguage() == LANGUAGE_ENGLISH ? "-en.png" : ".png");
        EXPECT_TRUE(win_test_save_png(hwnd, (app.f.work + "/" + file).c_str()));
        EXPECT_GT(fs::file_size(app.f.work + "/" + file), 1000u);
        if (const char* docs = std::getenv("KARU3_DOCS_DIR"))
            EXPECT_TRUE(win_test_save_png(hwnd, (std::string(docs) + "/" + file).c_str()));
    }
    bool title_ends_with(const std::string& tail)
    {
        std::string t = app.title();
        return t.size() > tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
    }
    MainApp app;
    uint64_t before_alloc = 0, before_files = 0;
};

}  // namespace

TEST_F(Compare, TheDialogListsTheSavedScansNewestFirstWithDateSizeAndFiles)
{
    std::vector<std::string> lines = choose(1);
    ASSERT_EQ(lines.size(), 3u) << joined(lines);
    std::string then = size_text(before_alloc) + "  " + std::to_string(before_files) + " Dateien";
    EXPECT_EQ(lines[1], "24.12.2026 18:03  " + then);
    EXPECT_EQ(lines[2], "20.12.2026 09:15  " + then);
    // The run's scan: a file less (small's) and two more (grown.bin, f.bin).
    EXPECT_NE(lines[0].find("  " + std::to_string(before_files + 1) + " Dateien"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(baseline_time.load(), local_time(24, 18, 3));
}

TEST_F(Compare, TheLegendTitleAndPathListShowWhatChangedAndANewScanKeepsIt)
{
    choose(1);
    ASSERT_TRUE(app.pump_until([&] { return title_ends_with("  seit 24.12.2026 18:03"); }))
        << app.title();
    std::vector<std::string> items;
    ASSERT_TRUE(app.pump_until([&] {
        items = chart_items();
        return has(items, "small, 0B, 0%, weg");
    })) << joined(items);
    EXPECT_TRUE(has(items, "fresh, 100KB, 3%, neu") || has(items, "fresh, 100KB, 2%, neu"))
        << joined(items);
    bool big_grew = false;
    for (const std::string& i : items)
        big_grew |=
            i.rfind("big, ", 0) == 0 && i.size() > 8 && i.substr(i.size() - 8) == ", +3.0MB";
    EXPECT_TRUE(big_grew) << joined(items);
    // Neither the drive's own files nor the empty directory changed: no fourth text.
    for (const std::string& i : items)
        if (i.rfind("empty, ", 0) == 0 || i.rfind("T:, ", 0) == 0)
            EXPECT_EQ(std::count(i.begin(), i.end(), ','), 2) << i;
    // The changes are drawn at the lines' right ends; an unchanged line has nothing there.
    EXPECT_GT(change_ink("T:\\small"), 3);
    EXPECT_GT(change_ink("T:\\big"), 3);
    EXPECT_EQ(change_ink("T:\\empty"), 0);
    // A click on the gone directory opens nothing.
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:");

    std::vector<std::string> paths;
    command_with_dialog(app, ID_PATHLIST, [&](HWND dlg, ULONG) {
        paths = gui_list_items(WinWindowFromID(dlg, ID_PATHLIST_LIST));
        WinDismissDlg(dlg, 0);
    });
    auto line_of = [&](const std::string& head) {
        for (const std::string& p : paths)
            if (p.rfind(head, 0) == 0) return p;
        return std::string();
    };
    std::string big = line_of("T:\\big  ");
    EXPECT_EQ(big.substr(big.size() < 8 ? 0 : big.size() - 8), "  +3.0MB") << joined(paths);
    std::string fresh = line_of("T:\\fresh  ");
    EXPECT_EQ(fresh.substr(fresh.size() < 5 ? 0 : fresh.size() - 5), "  neu") << joined(paths);
    EXPECT_EQ(line_of("T:\\empty  ").find("+"), std::string::npos) << joined(paths);

    // A new scan keeps the baseline.
    ULONG drawn = shown_count();
    DosPostEventSem(sem_messen);
    ASSERT_TRUE(app.pump_until([&] { return progress_percent.load() < 100; }, 3000) ||
                progress_percent.load() == 100);
    ASSERT_TRUE(app.pump_until([&] {
        return progress_percent.load() == 100 && has(chart_items(), "small, 0B, 0%, weg");
    })) << joined(chart_items());
    EXPECT_TRUE(title_ends_with("  seit 24.12.2026 18:03")) << app.title();
    EXPECT_EQ((ULONG)shown_count(), drawn);
}

// With growth on, only what grew has a slice, sized by how much: big's 3 MiB against fresh's
// 100 KB, and no slice for the entries that stayed or went.
TEST_F(Compare, TheGrowthPieShowsOnlyWhatGrewSizedByHowMuch)
{
    choose(1);
    ASSERT_TRUE(app.pump_until([&] { return has(chart_items(), "small, 0B, 0%, weg"); }));
    // Five entries by size: big, fresh, the drive's own files, empty and small.
    EXPECT_GT(app.count_color(test_slice_colors[4]), 0);
    WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(ID_GROWTH), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    std::vector<std::string> items;
    ASSERT_TRUE(app.pump_until([&] {
        items = chart_items();
        return items.size() == 3;
    })) << joined(items);
    EXPECT_EQ(items[0].rfind("big, 3.0MB, ", 0), 0u) << joined(items);
    EXPECT_EQ(items[0].substr(items[0].size() - 6), "+3.0MB");
    EXPECT_EQ(items[1].rfind("fresh, 100KB, ", 0), 0u) << joined(items);
    LONG cx = 0, cy = 0;
    app.settled_pixels(hwnd_client, &cx, &cy);
    long big = app.count_color(test_slice_colors[0]), fresh = app.count_color(test_slice_colors[1]);
    EXPECT_GT(fresh, 0);
    EXPECT_GT(big, 12 * fresh) << big << " " << fresh;
    EXPECT_EQ(app.count_color(test_slice_colors[3]), 0);
    EXPECT_EQ(app.count_color(test_slice_colors[4]), 0);
    // And back to size.
    WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(ID_GROWTH), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    ASSERT_TRUE(app.pump_until([&] { return chart_items().size() == 5; })) << joined(chart_items());
}

// The compare dialog and the compare view as pictures for the README, in the language of the
// run: the legend with its changes, the title's date.
TEST_F(Compare, TheCompareViewIsSavedAsPng)
{
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 40, 50, 640, 420, SWP_MOVE | SWP_SIZE));
    choose(1, "dialog-compare");
    std::string since = karu3_textf(IDS_SINCE, "24.12.2026 18:03");
    std::string gone = std::string("small, 0B, 0%, ") + karu3_text(IDS_GONE);
    ASSERT_TRUE(app.pump_until([&] {
        return title_ends_with(since) && has(chart_items(), gone) && shown_count() == 5;
    })) << app.title();
    LONG cx = 0, cy = 0;
    app.settled_pixels(hwnd_client, &cx, &cy);
    EXPECT_GT(change_ink("T:\\small"), 3);
    save_picture(hwnd_frame, "compare");
}
