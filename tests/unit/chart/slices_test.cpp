// Pie slices: the angles of every slice, the kept regions, hits and the paths behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/slices.h"
#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"
#include "shell/globals.h"
#include "tests/unit/chart/chart_app.h"
#include "tests/unit/chart/tree_fixture.h"

// Checks the pie's angles as plain numbers, then draws slices on a memory surface and asks which
// entry lies under a point. An entry has a solid slice for its file bytes and a hatched one for
// the rest of its allocation, so entry k owns regions 2k and 2k + 1. Drawing keeps regions and
// paths for later hits, apart from the entries it was given, so a test has to draw before it can
// hit.
struct Figures {
    uint64_t alloc;
    uint64_t bytes;
};

// Does not sort: the caller gives the figures in the order the slices should take.
static std::vector<DirEntry> sorted_entries(const std::vector<Figures>& figures)
{
    std::vector<DirEntry> out(figures.size());
    for (size_t i = 0; i < figures.size(); i++) {
        out[i].name = "T:\\e" + std::to_string(i);
        out[i].tree_alloc = figures[i].alloc;
        out[i].tree_bytes = figures[i].bytes;
    }
    return out;
}

static std::vector<SliceAngles> angles_of(const std::vector<DirEntry>& sorted, uint64_t total)
{
    // pie_angles is not told how long the buffer is, so it has to hold MAX_PIE_SLICES; the
    // returned count then cuts the list to the slices in use.
    std::vector<SliceAngles> out(MAX_PIE_SLICES);
    LONG count = pie_angles(static_cast<LONG>(sorted.size()), sorted.data(), total, out.data());
    out.resize(count);
    return out;
}

// What holds for every pie: slices follow each other from 0 and never leave 0..360.
static void expect_contiguous(const std::vector<SliceAngles>& slices)
{
    // A slice has to start exactly where the one before it ended, so neither a gap nor an overlap
    // passes. Reaching 360 is not asked here; tests that need it look at the last slice
    // themselves.
    LONG at = 0;
    for (size_t i = 0; i < slices.size(); i++) {
        EXPECT_EQ(slices[i].start, at) << "slice " << i;
        EXPECT_GE(slices[i].sweep, 0) << "slice " << i;
        EXPECT_LE(slices[i].start + slices[i].sweep, 360) << "slice " << i;
        at = slices[i].start + slices[i].sweep;
    }
}

TEST(PieAngles, EverySliceOfSmallDirectories)
{
    // Angles are cut to whole degrees: 601 of 1000 gives 216.36 and so 216. A slice that would
    // come to 0 gets 1 while there is room. In the third case 180, 72 and 107 leave one degree,
    // the single byte of slack takes it, and the later slices stay empty. The last hatched slice
    // takes what is left, 2 degrees in the fourth case, where 358 are used before it. File bytes
    // above the allocation count as the allocation, so 5000 in an entry of 100 gives 36.
    struct Case {
        const char* what;
        std::vector<Figures> sorted;
        uint64_t total;
        std::vector<std::pair<LONG, LONG>> slices;  // start, sweep
    } cases[] = {
        {"one entry: its file bytes, then the rest of the circle",
         {{1000, 601}},
         1000,
         {{0, 216}, {216, 144}}},
        {"entries of 0 bytes still get a degree for each slice",
         {{997, 498}, {997, 498}, {997, 498}, {997, 498}, {0, 0}, {0, 0}},
         3988,
         {{0, 44},
          {44, 45},
          {89, 44},
          {133, 45},
          {178, 44},
          {222, 45},
          {267, 44},
          {311, 45},
          {356, 1},
          {357, 1},
          {358, 1},
          {359, 1}}},
        {"once 360 is reached the later slices are empty",
         {{7000, 5000}, {3000, 2999}, {0, 0}, {0, 0}},
         10000,
         {{0, 180}, {180, 72}, {252, 107}, {359, 1}, {360, 0}, {360, 0}, {360, 0}, {360, 0}}},
        {"no slack still takes a degree; the last hatched slice closes the circle",
         {{600000, 450000}, {200000, 150000}, {100000, 100000}, {8192, 5000}, {0, 0}},
         908192,
         {{0, 178},
          {178, 59},
          {237, 59},
          {296, 19},
          {315, 39},
          {354, 1},
          {355, 1},
          {356, 1},
          {357, 1},
          {358, 2}}},
        {"more file bytes than allocation: the solid slice shows the allocation, the next "
         "entry keeps its share",
         {{100, 5000}, {900, 10}},
         1000,
         {{0, 36}, {36, 1}, {37, 3}, {40, 320}}},
        {"figures beyond 32 bits",
         {{uint64_t(3) << 40, uint64_t(1) << 40}, {uint64_t(1) << 40, 0}},
         uint64_t(4) << 40,
         {{0, 90}, {90, 180}, {270, 1}, {271, 89}}},
    };
    for (const Case& c : cases) {
        std::vector<SliceAngles> got = angles_of(sorted_entries(c.sorted), c.total);
        std::vector<std::pair<LONG, LONG>> pairs;
        for (const SliceAngles& s : got)
            pairs.push_back({s.start, s.sweep});
        EXPECT_EQ(pairs, c.slices) << c.what;
        expect_contiguous(got);
    }
}

TEST(PieAngles, WildFiguresNeverLeaveTheCircle)
{
    // File bytes far beyond the allocation, up to the largest count.
    std::vector<Figures> figures = {{1, UINT64_MAX}, {UINT64_MAX, 1}, {0, UINT64_MAX}, {5, 3}};
    // Totals smaller than the figures, and figures whose product with 360 does not fit 64 bits,
    // would carry a plain calculation past the circle. Four entries must still give eight slices.
    for (uint64_t total : {uint64_t(1), uint64_t(6), UINT64_MAX}) {
        std::vector<SliceAngles> got = angles_of(sorted_entries(figures), total);
        ASSERT_EQ(got.size(), 8u);
        expect_contiguous(got);
        EXPECT_EQ(got.back().start + got.back().sweep, 360);
    }
}

TEST(PieAngles, ManyEntriesStopOncePaintingCannotShow)
{
    // 40 equal entries: 80 slices of 4 degrees, the last closing the circle.
    std::vector<SliceAngles> forty =
        angles_of(sorted_entries(std::vector<Figures>(40, {1000, 500})), 40000);
    ASSERT_EQ(forty.size(), 80u);
    expect_contiguous(forty);
    // 500 of 40000 is 4.5 degrees, cut to 4. The first 79 slices end at 316, so the last one takes
    // 44.
    EXPECT_EQ(forty[0].sweep, 4);
    EXPECT_EQ(forty[79].start + forty[79].sweep, 360);

    // 100000 entries of 2 degrees each: full after 180 entries, nothing painted after that.
    std::vector<SliceAngles> many =
        angles_of(sorted_entries(std::vector<Figures>(100000, {1, 1})), 100000);
    expect_contiguous(many);
    ASSERT_EQ(many.size(), 360u);
    EXPECT_EQ(many[359].start + many[359].sweep, 360);

    // Tiny pies still keep 64 slices for the region list.
    std::vector<Figures> one_big(50, {0, 0});
    one_big[0] = {1000, 1000};
    std::vector<SliceAngles> tail = angles_of(sorted_entries(one_big), 1000);
    // The first slice fills the circle at once, yet 64 of the 100 possible slices are still
    // returned.
    ASSERT_EQ(tail.size(), 64u);
    expect_contiguous(tail);
}

class SliceRegions : public ::testing::Test {
  protected:
    void SetUp() override
    {
        chart_test_app();
        ps = gpi_create_memory_ps(W, H);
        ASSERT_NE(ps, 0u);
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        // Gives the 64 places different greys, none equal to the background, so a pixel tells
        // which place painted it.
        for (int i = 0; i < 64; i++)
            slice_colors[i] = 0x010101u * static_cast<ULONG>(i + 1);
        WindowSettings.Col_Background = 0x808080;
        WindowSettings.Prozent = 1;
        Max_Path_Len = 0;
    }
    void TearDown() override
    {
        clear_fixture();
        gpi_destroy_ps(ps);
    }
    // The point at `degrees` and a fraction of the radius around the pie's centre.
    POINTL at(double degrees, double part)
    {
        double rad = degrees * M_PI / 180.0;
        return {cx + static_cast<LONG>(std::lround(r * part * std::cos(rad))),
                cy + static_cast<LONG>(std::lround(r * part * std::sin(rad)))};
    }
    LONG hit(double degrees, std::string* path = nullptr)
    {
        // At 0.6 of the radius, 90 pixels out, a slice of 4 degrees is about 6 pixels wide, so its
        // middle stays clear of rounding at the edges.
        POINTL p = at(degrees, 0.6);
        return hit_slice_path(ps, p.x, p.y, path);
    }
    void draw(std::vector<DirEntry>& entries)
    {
        SliceSpec shape{ps, cx, cy, r, 0, PATSYM_SOLID, 0, 0};
        draw_slices(static_cast<LONG>(entries.size()), entries.data(), shape);
    }

    static constexpr LONG W = 400, H = 400;
    LONG cx = 200, cy = 200, r = 150;
    HPS ps = 0;
};

TEST_F(SliceRegions, TheSecondSliceOfEntryThreeIsRegionSeven)
{
    // Sorted: a, b, c, d, own files; d's hatched slice runs from 325 to 360 degrees.
    const uint64_t K = 1024;
    // The children are given unsorted and add up to 1000K, so a ends at 144 degrees, b at 252 and
    // c at 324. d has no file bytes: its solid slice takes the least degree, and the hatched one,
    // region 2 * 3 + 1, the rest.
    publish_fixture(
        fixture_dir("T:", 0, 0, 0,
                    {fixture_leaf("c", 200 * K, 150 * K, 1), fixture_leaf("a", 400 * K, 300 * K, 1),
                     fixture_leaf("d", 100 * K, 0, 1), fixture_leaf("b", 300 * K, 200 * K, 1)}));
    LONG count = 0;
    DirEntry* entries = nullptr;
    LONG n = liefere_Ausgabedaten("T:", &count, &entries);
    ASSERT_EQ(n, 5);
    SliceSpec shape{ps, cx, cy, r, 0, PATSYM_SOLID, 0, 0};
    draw_slices(n, entries, shape);
    // Freed before the hits, which must therefore answer from paths that the drawing kept.
    delete[] entries;

    EXPECT_EQ(slice_region_count, 10);
    std::string path;
    EXPECT_EQ(hit(342, &path), 3);
    EXPECT_EQ(path, "T:\\d");
    struct Case {
        double degrees;
        LONG entry;
        const char* path;
    } cases[] = {{5, 0, "T:\\a"},   {120, 0, "T:\\a"}, {180, 1, "T:\\b"},
                 {230, 1, "T:\\b"}, {280, 2, "T:\\c"}, {315, 2, "T:\\c"}};
    for (const Case& c : cases) {
        EXPECT_EQ(hit(c.degrees, &path), c.entry) << c.degrees;
        EXPECT_EQ(path, c.path) << c.degrees;
    }
    EXPECT_EQ(hit_slice(ps, cx + r + 5, cy), -1);
    EXPECT_EQ(hit_slice(ps, 2, 2), -1);

    // A new scan changes the figures, but the click still means the slice that was drawn.
    publish_fixture(fixture_dir("T:", 0, 0, 0, {fixture_leaf("zz", 1000, 1000, 1)}));
    EXPECT_EQ(hit(342, &path), 3);
    EXPECT_EQ(path, "T:\\d");
}

TEST_F(SliceRegions, FortyEntriesKeepSixtyFourRegions)
{
    std::vector<DirEntry> entries(40);
    entries[0].name = "T:";
    for (int i = 0; i < 40; i++) {
        if (i) entries[i].name = "T:\\s" + std::to_string(i);
        entries[i].own_alloc = entries[i].tree_alloc = 1000;
        entries[i].own_bytes = entries[i].tree_bytes = 500;
    }
    entries[0].tree_alloc = 40000;  // as delivered: the directory's total
    draw(entries);
    EXPECT_EQ(slice_region_count, 64);
    // Each entry takes 4 + 4 degrees: entry k's solid slice is around 8k + 2.
    for (LONG k : {0, 5, 31})
        EXPECT_EQ(hit(8.0 * k + 2, nullptr), k) << k;
    // Entries 0 to 31 use up the 64 regions with two each, so these two are painted but cannot be
    // hit.
    for (LONG k : {32, 39})
        EXPECT_EQ(hit(8.0 * k + 2, nullptr), -1) << k;
    // The slices were painted for all 40 entries, in their colours.
    POINTL p = at(8.0 * 39 + 2, 0.6);
    EXPECT_EQ(gpi_surface_pixel(*gpi_ps_surface(ps), p.x, p.y), slice_colors[39].load());
}

TEST_F(SliceRegions, AnEmptyDirectoryKeepsNoRegionAndLeavesTheOrder)
{
    std::vector<DirEntry> empty(3);
    empty[0].name = "T:";
    empty[1].name = "T:\\x";
    empty[2].name = "T:\\y";
    std::vector<DirEntry> filled = empty;
    filled[0].tree_alloc = 3000;
    filled[1].tree_alloc = 3000;
    // A filled pie comes first, so the zero count and the missed hit below show that its regions
    // were dropped.
    draw(filled);
    ASSERT_EQ(slice_region_count, 6);
    ASSERT_GE(hit(90), 0);
    draw(empty);
    EXPECT_EQ(slice_region_count, 0);
    EXPECT_EQ(empty[0].name, "T:");
    EXPECT_EQ(empty[1].name, "T:\\x");
    EXPECT_EQ(empty[2].name, "T:\\y");
    EXPECT_EQ(hit(90), -1);
}

TEST_F(SliceRegions, RegionsWithoutFiguresLeadNowhere)
{
    std::vector<DirEntry> entries(2);
    entries[0].name = "T:";
    entries[0].tree_alloc = 2000;
    entries[0].own_alloc = 1000;
    entries[1].name = "T:\\only";
    entries[1].tree_alloc = 1000;
    draw(entries);
    std::string path = "unchanged";
    // Both entries hold 1000, so the test notes which place lies under 90 degrees instead of
    // fixing it.
    LONG k = hit(90, &path);
    ASSERT_GE(k, 0);
    EXPECT_FALSE(path.empty());
    forget_slice_paths();
    // The region still answers with its place, and the path is overwritten with an empty text
    // instead of keeping the old one.
    EXPECT_EQ(hit(90, &path), k);
    EXPECT_EQ(path, "");
}
