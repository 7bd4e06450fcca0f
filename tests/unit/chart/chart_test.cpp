// The chart: layout, display names, and a drawn chart read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "chart/chart.h"
#include "chart/shown.h"
#include "chart/slices.h"
#include "chart/widths.h"
#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "tests/unit/chart/chart_app.h"
#include "tests/unit/chart/tree_fixture.h"

TEST(ChartLayout, LandscapePortraitAndLimits)
{
    struct Case {
        LONG W, H, n, h, wN, wS, wP;
        LONG x0, y0, cx, cy, r;
    } cases[] = {
        {600, 400, 5, 16, 80, 60, 35, 420, 379, 207, 200, 195},
        {300, 500, 5, 16, 80, 60, 35, 5, 79, 150, 300, 145},
        {1200, 800, 5, 16, 80, 60, 35, 1020, 779, 507, 400, 255},
        // As wide as high: portrait.
        {400, 400, 5, 16, 80, 60, 35, 5, 79, 200, 250, 145},
        // 40 entries: the legend is cut at half the height and runs below the window.
        {400, 400, 40, 16, 80, 60, 35, 5, 195, 200, 308, 87},
        // A legend wider than half the window starts in the middle; the pie gets the left half.
        {600, 400, 5, 16, 300, 60, 35, 305, 379, 150, 200, 145},
        // Too small for a pie.
        {8, 6, 5, 16, 80, 60, 35, 9, -15, 2, 3, 0},
    };
    for (const Case& c : cases) {
        ChartLayout got = chart_layout(c.W, c.H, c.n, c.h, c.wN, c.wS, c.wP);
        EXPECT_EQ(got.x0, c.x0) << c.W << "x" << c.H << " n=" << c.n;
        EXPECT_EQ(got.y0, c.y0) << c.W << "x" << c.H << " n=" << c.n;
        EXPECT_EQ(got.center_x, c.cx) << c.W << "x" << c.H << " n=" << c.n;
        EXPECT_EQ(got.center_y, c.cy) << c.W << "x" << c.H << " n=" << c.n;
        EXPECT_EQ(got.radius, c.r) << c.W << "x" << c.H << " n=" << c.n;
    }
    // From the 14th line of the 40 on, the baselines lie below the bottom edge.
    ChartLayout forty = chart_layout(400, 400, 40, 16, 80, 60, 35);
    EXPECT_GE(forty.y0 - 12 * 16, 0);
    EXPECT_LT(forty.y0 - 13 * 16, 0);
}

TEST(DisplayName, LastComponentShownFormAndCutInCharacters)
{
    struct Case {
        const char* path;
        ULONG max_len;
        const char* shown;
    } cases[] = {
        {"T:\\usr\\share", 0, "share"},
        {"T:", 0, "T:"},
        {"T:", 3, "T:"},
        {"T:\\fuenfzehnZeiche", 10, "fuenfze..."},
        {"T:\\fuenfzehnZeiche", 4, "fuenfzehnZeiche"},
        {"T:\\fuenfzehnZeiche", 15, "fuenfzehnZeiche"},
        {"T:\\fuenfzehnZeiche", 14, "fuenfzehnZe..."},
        // A backslash inside a name is no separator and shows as one character, the sign U+29F5.
        {"T:\\a\xEF\x81\x9C"
         "b",
         0,
         "a\xE2\xA7\xB5"
         "b"},
        {"T:\\\xEF\x81\x9C\xEF\x81\x9C\xEF\x81\x9C\xEF\x81\x9C\xEF\x81\x9C\xEF\x81\x9C", 5,
         "\xE2\xA7\xB5\xE2\xA7\xB5..."},
        // UTF-8 characters are counted whole and never split.
        {"T:\\\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6", 8,
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6"},
        {"T:\\\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC", 8,
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6..."},
        {"T:\\a\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 5,
         "a\xE2\x82\xAC..."},
        {"T:\\\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
         "\xF0\x9F\x98\x80",
         5, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80..."},
        // A byte that is no UTF-8 counts as one character, as the screen shows it.
        {"T:\\ab\xFF"
         "cdefgh",
         6, "ab\xFF..."},
        {"T:\\\xE2\x82"
         "abcdef",
         6,
         "\xE2\x82"
         "a..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_name(c.path, c.max_len), c.shown) << c.path;
}

// ---- A drawn chart ---------------------------------------------------------------------

static const ULONG kBackground = 0x808080;
static const ULONG kColors[] = {0x0000FF, 0xFF0000, 0x00FF00, 0xFF00FF, 0x00FFFF, 0xFFFF00};

class DrawnChart : public ::testing::Test {
  protected:
    void SetUp() override
    {
        chart_test_app();
        for (int i = 0; i < 64; i++)
            slice_colors[i] = i < 6 ? kColors[i] : 0x101010u * (i % 15);
        WindowSettings.Col_Background = kBackground;
        WindowSettings.Prozent = 1;
        Max_Path_Len = 0;
        strcpy(str_no_data, "Daten fehlen (noch)");
    }
    void TearDown() override
    {
        clear_fixture();
        if (ps) gpi_destroy_ps(ps);
    }

    // A directory with own files, a big, a middle, a small subdirectory without slack and an
    // empty one: sorted big, mid, small, own files, tiny.
    static FixtureDir directory()
    {
        return fixture_dir(
            "T:", 8192, 5000, 2,
            {fixture_leaf("mid", 200000, 150000, 7), fixture_leaf("big", 600000, 450000, 9),
             fixture_leaf("tiny", 0, 0, 0), fixture_leaf("small", 100000, 100000, 3)});
    }

    // What torte does around draw_chart: RGB mode, background fill.
    void draw(const char* path, LONG w, LONG h)
    {
        W = w;
        H = h;
        ps = gpi_create_memory_ps(W, H);
        ASSERT_NE(ps, 0u);
        surface = gpi_ps_surface(ps);
        ASSERT_TRUE(gpi_surface_set_font(*surface, "12.Helv"));
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL all = {0, 0, W, H};
        gpi_fill_rect(ps, &all, static_cast<LONG>(kBackground));
        GpiSetBackColor(ps, static_cast<LONG>(kBackground));
        expected_layout(path);
        draw_chart(ps, path, W, H);
    }

    // The layout from the same measurements the chart makes, and the sorted texts.
    void expected_layout(const char* path)
    {
        FONTMETRICS fm{};
        GpiQueryFontMetrics(ps, sizeof fm, &fm);
        line_h = fm.lEmHeight;
        // Rows from the baseline to the x-height hold ink of every line and of no other line.
        x_height = fm.lXHeight > 0 ? fm.lXHeight : line_h / 2;
        LONG count = 0;
        DirEntry* e = nullptr;
        n = liefere_Ausgabedaten(path, &count, &e);
        if (n == 0) return;
        for (LONG i = 0; i < n; i++)
            e[i].name = display_name(e[i].name, Max_Path_Len);
        measure_entry_texts(ps, n, e, &wN, &wS, &wP);
        at = chart_layout(W, H, n, line_h, wN, wS, wP);
        delete[] e;
    }

    ULONG pixel(LONG x, LONG y) { return gpi_surface_pixel(*surface, x, y); }
    ULONG pie_pixel(double degrees, double part)
    {
        double rad = degrees * M_PI / 180.0;
        return pixel(
            at.center_x + static_cast<LONG>(std::lround(at.radius * part * std::cos(rad))),
            at.center_y + static_cast<LONG>(std::lround(at.radius * part * std::sin(rad))));
    }
    // Colours found in a rectangle of the legend line i, with their counts.
    std::map<ULONG, int> line_colors(LONG i, LONG left, LONG right)
    {
        std::map<ULONG, int> seen;
        LONG y = at.y0 - i * line_h;
        for (LONG py = y; py < y + x_height; py++)
            for (LONG px = left; px < right; px++)
                seen[pixel(px, py)]++;
        return seen;
    }
    // The rightmost (or leftmost) column in [left, right) of line i with ink on it.
    LONG ink_edge(LONG i, LONG left, LONG right, bool rightmost)
    {
        LONG y = at.y0 - i * line_h;
        LONG found = -1;
        for (LONG px = left; px < right; px++)
            for (LONG py = y; py < y + x_height; py++)
                if (pixel(px, py) != kBackground) {
                    if (!rightmost && found < 0) return px;
                    found = px;
                }
        return found;
    }

    HPS ps = 0;
    std::shared_ptr<GpiSurface> surface;
    LONG W = 0, H = 0, n = 0, line_h = 0, x_height = 0;
    LONG wN = 0, wS = 0, wP = 0;
    ChartLayout at{};
};

TEST_F(DrawnChart, PieSlicesInTheirColoursFromThreeOClock)
{
    publish_fixture(directory());
    draw("T:", 600, 400);
    ASSERT_EQ(n, 5);
    ASSERT_GT(at.radius, 100);
    // big: solid 0..178, hatched 178..237; mid: solid 237..296.
    EXPECT_EQ(pie_pixel(3, 0.7), kColors[0]);
    EXPECT_EQ(pie_pixel(1, 0.9), kColors[0]);
    EXPECT_EQ(pie_pixel(90, 0.5), kColors[0]);
    EXPECT_EQ(pie_pixel(265, 0.6), kColors[1]);
    EXPECT_EQ(pie_pixel(3, 1.1), kBackground);

    std::map<ULONG, int> hatched;
    for (double deg = 185; deg <= 230; deg += 1)
        for (double part = 0.3; part <= 0.9; part += 0.05)
            hatched[pie_pixel(deg, part)]++;
    EXPECT_EQ(hatched.size(), 2u) << "only the slice colour and the background";
    EXPECT_GT(hatched[kColors[0]], 50);
    EXPECT_GT(hatched[kBackground], 50);

    EXPECT_EQ(title_bytes.load(), 908192u);
    EXPECT_EQ(title_files.load(), 21u);
    // A click on the biggest slice leads to its directory.
    std::string path;
    LONG k = hit_slice_path(ps, at.center_x + at.radius / 2, at.center_y + 5, &path);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(path, "T:\\big");
}

TEST_F(DrawnChart, LegendLinesInSliceColoursWithAlignedColumns)
{
    publish_fixture(directory());
    draw("T:", 600, 400);
    ASSERT_EQ(n, 5);
    ASSERT_GT(wN, 0);
    LONG size_end = at.x0 + wN + wS;
    LONG share_end = size_end + wP;
    std::vector<LONG> size_edges, share_edges;
    for (LONG i = 0; i < n; i++) {
        std::map<ULONG, int> seen = line_colors(i, at.x0, share_end + 2);
        EXPECT_GT(seen[kColors[i]], 5) << "line " << i;
        for (int j = 0; j < 5; j++) {
            if (j == i) continue;
            EXPECT_EQ(seen.count(kColors[j]), 0u) << "line " << i << " colour " << j;
        }
        LONG name_left = ink_edge(i, at.x0 - 3, at.x0 + wN, false);
        EXPECT_GE(name_left, at.x0) << i;
        EXPECT_LE(name_left, at.x0 + 5) << i;
        size_edges.push_back(ink_edge(i, at.x0 + wN, size_end + 2, true));
        share_edges.push_back(ink_edge(i, size_end, share_end + 2, true));
    }
    // Every size text ends in "B" and every share in "%": right-aligned, their last columns
    // of ink are the same on every line, give or take the fraction of a pixel that a width
    // in whole pixels drops.
    for (LONG i = 1; i < n; i++) {
        EXPECT_NEAR(size_edges[i], size_edges[0], 1) << "line " << i;
        EXPECT_NEAR(share_edges[i], share_edges[0], 1) << "line " << i;
    }
    EXPECT_LE(size_edges[0], size_end);
    EXPECT_GT(size_edges[0], size_end - 5);
    // Nothing is drawn below the last line.
    std::map<ULONG, int> below = line_colors(n + 1, at.x0, share_end + 2);
    EXPECT_EQ(below.size(), 1u);
}

TEST_F(DrawnChart, WithoutFiguresOnlyTheMessage)
{
    publish_fixture(directory());
    title_bytes = 12345;
    title_files = 6;
    draw("T:\\nowhere", 400, 300);
    ASSERT_EQ(n, 0);
    std::map<ULONG, int> seen;
    for (LONG y = 300 - 18 - 4; y <= 300 - 18 + 14; y++)
        for (LONG x = 8; x < 200; x++)
            seen[pixel(x, y)]++;
    EXPECT_GT(seen[0x000002], 5) << "the message in practically black";
    EXPECT_EQ(pixel(200, 150), kBackground);
    EXPECT_EQ(pixel(5, 300 - 18), kBackground) << "the message starts at x 10";
    EXPECT_EQ(title_bytes.load(), 12345u);
    EXPECT_EQ(title_files.load(), 6u);
}

TEST_F(DrawnChart, AnEmptyDirectoryListsItsEntriesWithoutPie)
{
    publish_fixture(
        fixture_dir("T:", 0, 0, 0, {fixture_leaf("a", 0, 0, 0), fixture_leaf("b", 0, 0, 0)}));
    draw("T:", 600, 400);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(pixel(at.center_x, at.center_y + at.radius / 2), kBackground);
    EXPECT_EQ(slice_region_count, 0);
    // Scan order: T:, a, b in the first three colours.
    for (LONG i = 0; i < 3; i++)
        EXPECT_GT(line_colors(i, at.x0, at.x0 + wN + wS + wP)[kColors[i]], 3);
}

TEST_F(DrawnChart, LongNamesAreCutInTheLegend)
{
    publish_fixture(
        fixture_dir("T:", 0, 0, 0, {fixture_leaf("a_rather_long_directory_name", 4096, 10, 1)}));
    Max_Path_Len = 0;
    draw("T:", 600, 400);
    LONG whole = wN;
    gpi_destroy_ps(ps);
    ps = 0;
    Max_Path_Len = 8;
    draw("T:", 600, 400);
    EXPECT_LT(wN, whole / 2);
    EXPECT_GT(line_colors(0, at.x0, at.x0 + wN)[kColors[0]], 3);
}

// What a drawing leaves for the window thread and the screen: the picture, the entries in
// legend order with their lines, the slice under each point of a grid, the title figures.
struct DrawingSeen {
    QImage picture;
    std::vector<std::string> entries;
    std::vector<LONG> hits;
    uint64_t bytes = 0, files = 0;
};

static DrawingSeen drawn_on(HPS ps, LONG w, LONG h)
{
    GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL all = {0, 0, w, h};
    gpi_fill_rect(ps, &all, static_cast<LONG>(kBackground));
    GpiSetBackColor(ps, static_cast<LONG>(kBackground));
    draw_chart(ps, "T:", w, h);
    DrawingSeen seen{gpi_surface_snapshot(*gpi_ps_surface(ps)), {}, {}, title_bytes, title_files};
    ShownEntry e;
    for (LONG k = 0; shown_entry(k, &e); k++) {
        const RECTL& r = e.line;
        seen.entries.push_back(e.path + " " + std::to_string(e.alloc) + " " + e.change_text + " " +
                               std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + "," +
                               std::to_string(r.xRight) + "," + std::to_string(r.yTop));
    }
    std::string path;
    for (LONG y = 0; y < h; y += 7)
        for (LONG x = 0; x < w; x += 7) {
            LONG k = hit_slice_path(ps, x, y, &path);
            seen.hits.push_back(k < 0 ? -1 : k * 1000 + shown_index(path));
        }
    return seen;
}

// A scanned directory of 90 subdirectories, sizes with ties, loses its biggest entry as a
// trash or delete takes it out: the chart drawn next, over the one before, is the chart a
// drawing with nothing kept from before makes of the new tree, the selection folded into the
// last line included.
TEST_F(DrawnChart, RedrawAfterATakeOutIsAFreshDrawingOfTheNewTree)
{
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("karu3-chart-takeout-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (int i = 0; i < 90; i++) {
        fs::path sub = root / "d";
        sub += std::to_string(i);
        fs::create_directories(sub);
        std::ofstream(sub / "f") << std::string(1 + i % 7 * 5000, 'x');
    }
    fs::create_directories(root / "big");
    std::ofstream(root / "big" / "f") << std::string(900000, 'x');
    std::ofstream(root / "own") << std::string(3000, 'x');
    setenv("KARU3_DRIVES", ("T=" + root.string()).c_str(), 1);
    DirNode* scanned = Pfad_Lesen("T:");
    ASSERT_NE(scanned, nullptr);
    tree_root.store(std::make_shared<DirTree>(scanned));
    {
        std::lock_guard<std::mutex> hold(path_lock);
        chart_marks.selected = "T:\\d88";
        chart_marks.selected_place = -1;
    }
    const LONG w = 900, h = 600;
    ps = gpi_create_memory_ps(w, h);
    ASSERT_TRUE(gpi_surface_set_font(*gpi_ps_surface(ps), "10.Helv"));
    DrawingSeen before = drawn_on(ps, w, h);
    ASSERT_EQ(take_out("T:\\big"), NO_ERROR);
    DrawingSeen after = drawn_on(ps, w, h);

    // Nothing kept: a directory without figures is drawn between, on another surface.
    HPS other = gpi_create_memory_ps(w, h);
    ASSERT_TRUE(gpi_surface_set_font(*gpi_ps_surface(other), "10.Helv"));
    draw_chart(other, "T:\\absent", w, h);
    ASSERT_EQ(shown_total(), 0);
    DrawingSeen fresh = drawn_on(other, w, h);
    gpi_destroy_ps(other);
    {
        std::lock_guard<std::mutex> hold(path_lock);
        chart_marks = ChartMarks{};
    }
    fs::remove_all(root);

    ASSERT_EQ(before.entries.size(), 92u);
    EXPECT_EQ(before.entries[0].rfind("T:\\big ", 0), 0u) << before.entries[0];
    ASSERT_EQ(after.entries.size(), 91u);
    EXPECT_LT(after.bytes, before.bytes - 900000);
    EXPECT_EQ(after.files, before.files - 1);
    EXPECT_EQ(after.entries, fresh.entries);
    EXPECT_EQ(after.hits, fresh.hits);
    EXPECT_EQ(after.bytes, fresh.bytes);
    EXPECT_EQ(after.files, fresh.files);
    EXPECT_FALSE(after.picture == before.picture);
    int differing = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            differing += after.picture.pixel(x, y) != fresh.picture.pixel(x, y);
    EXPECT_EQ(differing, 0);
}
