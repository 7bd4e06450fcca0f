// The start shows the last saved scan of its drive at once, marked with its date, until the
// scan of the run replaces it.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/dos/kit/dos_hooks.h"
#include "scan/saved.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"

namespace fs = std::filesystem;

TEST(MainWindow, TheLastSavedScanIsShownBeforeTheScanEndsAndThenReplaced)
{
    MainApp app;
    // A scan saved yesterday evening; since then the drive got a file more.
    DirNode* saved = Pfad_Lesen("T:");
    ASSERT_TRUE(saved);
    std::tm evening = {};
    evening.tm_year = 2026 - 1900;
    evening.tm_mon = 11;
    evening.tm_mday = 24;
    evening.tm_hour = 18;
    evening.tm_min = 3;
    evening.tm_isdst = -1;
    ASSERT_EQ(save_scan(saved, app.f.root, (int64_t)std::mktime(&evening)), 0u);
    free_tree(saved);
    std::ofstream(app.f.root + "/small/later.bin") << std::string(5000, 'l');
    // The scan of the run cannot get past T:\small until the hook lets it (and does not give
    // the silent directory up meanwhile).
    ULONG limit = Scan_Dir_Limit;
    Scan_Dir_Limit = 600000;
    dos_hook_findfirst_block("small");
    ASSERT_TRUE(app.start());
    std::string stand = "  Stand 24.12.2026 18:03";
    bool shown = app.pump_until([&] {
        std::string t = app.title();
        return t.size() > stand.size() &&
               t.compare(t.size() - stand.size(), stand.size(), stand) == 0 &&
               t.find(",5  ") != std::string::npos;
    });
    EXPECT_TRUE(shown) << app.title();
    // The chart of the saved scan is drawn, the scan still under way (counted once the drawing
    // has settled: a redraw asked for at the start may have just cleared the client).
    LONG cx = 0, cy = 0;
    app.settled_pixels(hwnd_client, &cx, &cy);
    EXPECT_GT(app.count_color(BIG), 500);
    EXPECT_NE(app.title().find(stand), std::string::npos) << app.title();
    EXPECT_LT(progress_percent.load(), 100);
    dos_hook_findfirst_block(nullptr);
    bool replaced = app.wait_for_chart("T:", 6);
    Scan_Dir_Limit = limit;
    ASSERT_TRUE(replaced) << app.title();
    EXPECT_EQ(app.title().find("Stand"), std::string::npos) << app.title();
}

TEST(MainWindow, WhileTheScanRunsTheFiguresSoFarAreDrawnAsProvisionalThenReplaced)
{
    MainApp app;
    ULONG limit = Scan_Dir_Limit;
    Scan_Dir_Limit = 600000;
    dos_hook_findfirst_block("small");
    ASSERT_TRUE(app.start());
    const std::string provisional = "  (vorläufig)";
    bool shown = app.pump_until([&] {
        std::string t = app.title();
        return t.size() > provisional.size() &&
               t.compare(t.size() - provisional.size(), provisional.size(), provisional) == 0;
    });
    EXPECT_TRUE(shown) << app.title();
    // The biggest entry measured so far has its slice, the scan still held.
    LONG cx = 0, cy = 0;
    app.settled_pixels(hwnd_client, &cx, &cy);
    EXPECT_GT(app.count_color(BIG), 500);
    EXPECT_FALSE(tree_root.load());
    dos_hook_findfirst_block(nullptr);
    bool replaced = app.pump_until(
        [&] { return tree_root.load() && app.title().find("vorläufig") == std::string::npos; });
    Scan_Dir_Limit = limit;
    ASSERT_TRUE(replaced) << app.title();
    EXPECT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    app.settled_pixels(hwnd_client, &cx, &cy);
    EXPECT_GT(app.count_color(BIG), 500);
}
