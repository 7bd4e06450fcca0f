// Pictures the chart must not get wrong, pixels read back: sparse files, a slice in the
// background's colour, long names, more lines than fit, slices of one colour side by side.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "chart/shown.h"
#include "chart/entries.h"
#include "chart/slices.h"
#include "platform/dos.h"
#include "platform/win/kit/win_test.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"
#include "tests/support/gui.h"

namespace fs = std::filesystem;

namespace {

void write_file(const std::string& path, size_t bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
}

// Shows a directory of the measured tree and waits for its chart. The scan's last progress
// paint is done first: the bar's thread may come to it after a later chart and paint the bar
// over the picture read.
bool show(MainApp& app, const std::string& path, int files)
{
    if (!app.settle()) return false;
    set_path(Pfad_Anzeige, path);
    DosPostEventSem(sem_torte);
    return app.wait_for_chart(path, files) &&
           app.pump_until([&] { return shown_directory() == path; });
}

// Pixels of the rectangle that are not the background's: text drawn there.
long ink(RECTL r)
{
    return gui_count_other_colour(hwnd_client, r, WindowSettings.Col_Background.load());
}

// The pie: the box of what is drawn left of the legend; its middle and radius.
bool find_pie(const std::vector<uint32_t>& px, LONG cx, LONG cy, double* mx, double* my, double* r)
{
    ShownEntry first, fold;
    if (!shown_entry(0, &first)) return false;
    // The line for the rest may reach left of the legend, up to the pie's rim.
    LONG legend = first.line.xLeft;
    if (shown_entry(shown_count(), &fold)) legend = std::min(legend, fold.line.xLeft);
    uint32_t bg = WindowSettings.Col_Background.load();
    LONG left = cx, right = -1, bottom = cy, top = -1;
    for (LONG y = 0; y < cy; y++)
        for (LONG x = 0; x < legend - 5; x++)
            if (px[y * cx + x] != bg) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
    *mx = (left + right) / 2.0, *my = (bottom + top) / 2.0, *r = (right - left) / 2.0;
    return right - left > 40;
}

}  // namespace

// a/ 2 MiB, b/ 1 MiB and a 5 GiB sparse file, c/ 512 KiB: b's slices show the 1 MiB the disk
// gives it, so c's slice is seen and a keeps the biggest wedge.
TEST(ChartPictures, ASparseFileLeavesEveryEntryItsSlice)
{
    MainApp app;
    std::string dir = app.f.root + "/sp";
    write_file(dir + "/a/a.bin", 2 << 20);
    write_file(dir + "/b/b.bin", 1 << 20);
    write_file(dir + "/c/c.bin", 512 << 10);
    int fd = open((dir + "/b/image").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5ll << 30), 0);
    close(fd);
    struct stat st;
    ASSERT_EQ(stat((dir + "/b/image").c_str(), &st), 0);
    if (st.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "the file system keeps no sparse files";

    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 9)) << app.title();
    ASSERT_TRUE(show(app, "T:\\sp", 4)) << app.title();
    long a = app.count_color(BIG), b = app.count_color(OWN), c = app.count_color(SMALL);
    EXPECT_GT(c, 0) << "c's slice is not seen";
    EXPECT_GT(a, b) << "b swallows the pie";
    // b holds a little more than a quarter of what the disk gives the directory.
    EXPECT_GT(b * 5, (a + b + c) * 1) << a << " " << b << " " << c;
    EXPECT_LT(b * 5, (a + b + c) * 2) << a << " " << b << " " << c;
}

// With the default colours the eighth entry is dark grey on the dark grey background: its slice
// and legend line are drawn in a shade that differs, and the stored colour stays.
TEST(ChartPictures, ASliceInTheBackgroundsColourIsStillSeen)
{
    MainApp app(1, false);
    for (int k = 0; k < 9; k++)
        write_file(app.f.root + "/nine/d" + std::to_string(k) + "/f.bin", (12 - k) * 8192);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 14)) << app.title();
    ASSERT_TRUE(show(app, "T:\\nine", 9)) << app.title();
    ASSERT_EQ(slice_colors[7].load(), 0x808080u);
    ASSERT_EQ(WindowSettings.Col_Background.load(), 0x808080u);
    ShownEntry eighth;
    ASSERT_TRUE(shown_entry(7, &eighth));
    EXPECT_EQ(eighth.path, "T:\\nine\\d7");
    LONG seen_in_legend = gui_count_colour(hwnd_client, eighth.line, 0xC0C0C0);
    EXPECT_GT(seen_in_legend, 5) << "the eighth legend line is blank";
    EXPECT_GT(app.count_color(0xC0C0C0), seen_in_legend) << "the eighth slice is not seen";
    EXPECT_EQ(slice_colors[7].load(), 0x808080u);
}

// One long name no longer pushes the size and share columns out of the window: names are cut
// with "..." and every line's share stays inside.
TEST(ChartPictures, LongNamesAreCutSoSizeAndShareShow)
{
    MainApp app;
    std::string longname(150, 'n');
    write_file(app.f.root + "/long/" + longname + "/f.bin", 50000);
    write_file(app.f.root + "/long/short/f.bin", 20000);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 7)) << app.title();
    ASSERT_TRUE(show(app, "T:\\long", 2)) << app.title();
    ASSERT_EQ(shown_count(), 3);
    for (LONG k = 0; k < 3; k++) {
        ShownEntry e;
        ASSERT_TRUE(shown_entry(k, &e));
        SCOPED_TRACE(e.path);
        EXPECT_LE(e.line.xRight, client_width()) << "the line runs out of the window";
        // The share text ends the line.
        RECTL share = e.line;
        share.xLeft = e.line.xRight - 12;
        EXPECT_GT(ink(share), 3);
    }
    std::vector<std::string> items = chart_items();
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].rfind(longname + ", ", 0) == 0) << "the list keeps the whole name";
}

// More lines than fit below each other: the last one counts and sums the rest.
TEST(ChartPictures, LinesThatDoNotFitEndInOneLineForTheRest)
{
    MainApp app;
    for (int k = 0; k < 45; k++)
        write_file(app.f.root + "/many/d" + std::to_string(100 + k) + "/f.bin", (50 - k) * 4096);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 50)) << app.title();
    ASSERT_TRUE(show(app, "T:\\many", 45)) << app.title();
    LONG lines = shown_count();
    ASSERT_GT(lines, 3);
    ASSERT_LT(lines, 46) << "the window is too tall for this test";
    std::vector<std::string> items = chart_items();
    ASSERT_EQ((LONG)items.size(), lines + 1);
    std::string rest = "... " + std::to_string(46 - lines) + " weitere, ";
    EXPECT_EQ(items.back().rfind(rest, 0), 0u) << items.back();
    // That line is drawn below the last entry's, inside the window.
    ShownEntry last;
    ASSERT_TRUE(shown_entry(lines - 1, &last));
    RECTL below = last.line;
    below.yTop = last.line.yBottom;
    below.yBottom = std::max<LONG>(0, last.line.yBottom - (last.line.yTop - last.line.yBottom));
    EXPECT_GT(gui_count_colour(hwnd_client, below, 0x000000), 5);
}

// The pie's rim is smooth: along a column through the biggest slice, pixels at its edge blend
// the slice's colour with the background; the slice's regions, and so the clicks, stay.
TEST(ChartPictures, TheRimIsSmoothAndTheRegionsStay)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> px = app.settled_pixels(hwnd_client, &cx, &cy);
    // The column that crosses the most of the biggest slice (the legend's text is thin).
    LONG col = -1, most = 0;
    for (LONG x = 0; x < cx; x++) {
        LONG n = 0;
        for (LONG y = 0; y < cy; y++)
            n += px[y * cx + x] == BIG;
        if (n > most) most = n, col = x;
    }
    ASSERT_GT(most, 20);
    uint32_t bg = WindowSettings.Col_Background.load();
    int blended = 0;
    for (LONG y = 0; y < cy; y++) {
        uint32_t c = px[y * cx + col];
        if (c != BIG && c != bg && c != 0x000000 && c != 0xFFFFFF) blended++;
    }
    EXPECT_GT(blended, 0) << "the rim is drawn without smoothing";
    // A click inside the slice still opens it.
    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    win_test_click(hwnd_client, p.x, p.y, 1);
    EXPECT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
}

// With the test colours every entry from the ninth on is black: where two of them meet, a thin
// line in the background's colour parts their slices.
TEST(ChartPictures, SlicesOfOneColourSideBySideArePartedByAnEdge)
{
    MainApp app;
    for (int k = 0; k < 20; k++)
        write_file(app.f.root + "/same/d" + std::to_string(100 + k) + "/f.bin", (30 - k) * 8192);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 25)) << app.title();
    ASSERT_TRUE(show(app, "T:\\same", 20)) << app.title();
    ASSERT_EQ(test_slice_colors[9], 0u);
    ASSERT_EQ(test_slice_colors[10], 0u);

    // The angle at which entry 10 begins, as the drawing works it out.
    LONG n = 0;
    DirEntry* entries = nullptr;
    ASSERT_GT(liefere_Ausgabedaten("T:\\same", &n, &entries), 10);
    uint64_t total = entries[0].tree_alloc;
    set_own_files_entry(entries);
    sort_entries(0, n - 1, entries);
    SliceAngles angles[MAX_PIE_SLICES];
    LONG slices = pie_angles(n, entries, total, angles);
    delete[] entries;
    ASSERT_GT(slices, 21);
    double a = angles[20].start * M_PI / 180.0;

    LONG cx = 0, cy = 0;
    std::vector<uint32_t> px = app.settled_pixels(hwnd_client, &cx, &cy);
    double mx = 0, my = 0, r = 0;
    ASSERT_TRUE(find_pie(px, cx, cy, &mx, &my, &r));
    uint32_t bg = WindowSettings.Col_Background.load();
    // On the edge the grey line shows through the black, at least half as light as the
    // background (smoothing blends it with its neighbours).
    for (double f : {0.3, 0.4, 0.5, 0.6, 0.7, 0.8}) {
        LONG x = std::lround(mx + f * r * std::cos(a)), y = std::lround(my + f * r * std::sin(a));
        EXPECT_GE(px[y * cx + x] & 0xFF, (bg & 0xFF) * 5 / 8) << "no edge at " << x << "," << y;
    }
}

// The drive's file types drawn as the chart draws a directory: mkv, iso, bin and the files
// without a type, each slice in its legend colour at the angle of its share of the drive, the
// legend's lines in that order; a click shows the directory again.
TEST(ChartPictures, TheFileTypesArePiedWithTheirSharesOfTheDrive)
{
    MainApp app;
    write_file(app.f.root + "/v/film.mkv", 1200000);
    write_file(app.f.root + "/v/disc.iso", 600000);
    write_file(app.f.root + "/v/readme", 120000);
    // What the disk gives each type, and the drive: the sum over every file.
    std::map<std::string, uint64_t> alloc;
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(app.f.root)) {
        if (!e.is_regular_file()) continue;
        struct stat st;
        ASSERT_EQ(stat(e.path().c_str(), &st), 0);
        std::string ext = e.path().extension().string();
        alloc[ext.empty() ? "(ohne)" : ext.substr(1)] += uint64_t(st.st_blocks) * 512;
        total += uint64_t(st.st_blocks) * 512;
    }
    ASSERT_EQ(alloc.size(), 4u);
    const char* order[] = {"mkv", "iso", "bin", "(ohne)"};
    for (int k = 0; k + 1 < 4; k++)
        ASSERT_GT(alloc[order[k]], alloc[order[k + 1]]) << order[k];

    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 8)) << app.title();
    // No progress bar left to paint over the types' pie.
    ASSERT_TRUE(app.settle());
    // What "Als Torte" in the "Dateitypen" dialog sets.
    Typen_Ansicht = 1;
    DosPostEventSem(sem_torte);
    const std::string view = "Dateitypen des Laufwerks";
    ASSERT_TRUE(app.pump_until([&] { return shown_directory() == view; })) << app.title();

    std::vector<std::string> items;
    ASSERT_TRUE(app.pump_until([&] { return (items = chart_items()).size() == 4; }));
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(items[k].rfind(std::string(order[k]) + ", ", 0), 0u) << items[k];
        // "mkv, 1.1MB, 62%": the share of the drive, in whole percent.
        std::string share = items[k].substr(items[k].rfind(", ") + 2);
        std::replace(share.begin(), share.end(), ',', '.');
        EXPECT_NEAR(std::stod(share), 100.0 * alloc[order[k]] / total, 0.5) << items[k];
    }

    LONG cx = 0, cy = 0;
    std::vector<uint32_t> px = app.settled_pixels(hwnd_client, &cx, &cy);
    double mx = 0, my = 0, r = 0;
    ASSERT_TRUE(find_pie(px, cx, cy, &mx, &my, &r));
    // Each type's slice begins where the one before ends, counter-clockwise from three o'clock;
    // its middle holds its colour.
    double start = 0;
    for (int k = 0; k < 4; k++) {
        double sweep = 360.0 * alloc[order[k]] / total;
        double a = (start + sweep / 2) * M_PI / 180.0;
        LONG x = std::lround(mx + 0.6 * r * std::cos(a)),
             y = std::lround(my + 0.6 * r * std::sin(a));
        EXPECT_EQ(px[y * cx + x], test_slice_colors[k]) << order[k] << " at " << x << "," << y;
        start += sweep;
    }

    // A click leaves the types view for the directory's chart.
    win_test_click(hwnd_client, std::lround(mx), std::lround(my), 1);
    EXPECT_TRUE(app.pump_until([&] { return shown_directory() == "T:"; })) << app.title();
    EXPECT_EQ(Typen_Ansicht.load(), 0);
}
