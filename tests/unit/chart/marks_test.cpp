// The marks repainted alone: the picture after any moves of the selection and the pointer's
// entry is, pixel for pixel, the whole chart drawn with the same marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/shown.h"
#include "chart/chart.h"
#include "chart/zeichnen.h"
#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"
#include "shell/globals.h"
#include "tests/unit/chart/chart_app.h"
#include "tests/unit/chart/tree_fixture.h"

namespace {

const ULONG kBackground = 0x808080;
const LONG W = 640, H = 420;

// Entries of many sizes: a wide wedge, slack (hatched slices), slices of one colour side by
// side, slices of a degree, and more lines than the legend holds, so the last one sums the rest.
FixtureDir directory()
{
    std::vector<FixtureDir> kids;
    kids.push_back(fixture_leaf("gross", 40u << 20, 30u << 20, 5));
    for (int i = 0; i < 60; i++) {
        uint64_t alloc = 4096ull * (400 - 6 * i);
        if (i >= 20) alloc /= 8;
        kids.push_back(fixture_leaf("d" + std::to_string(i), alloc, alloc - 3000 * (i % 3), 1));
    }
    return fixture_dir("T:", 1u << 20, 1u << 19, 3, std::move(kids));
}

// Marks as places in the legend: -1 none, LAST the last line before the one for the rest,
// FOLDED an entry that has no line of its own, FIRST_FOLDED and NEXT_FOLDED the first two of
// those in legend order.
enum { NONE = -1, LAST = 1000, FOLDED = 1001, FIRST_FOLDED = 1002, NEXT_FOLDED = 1003 };
struct Marks {
    int selected;
    int hover;
};

std::string place_path(int k)
{
    if (k == NONE) return "";
    if (k == FOLDED) return "T:\\d59";
    ShownEntry e;
    LONG lines = shown_count();
    LONG place = k == LAST           ? lines - 1
                 : k == FIRST_FOLDED ? lines
                 : k == NEXT_FOLDED  ? lines + 1
                                     : k;
    shown_entry(place, &e);
    return e.path;
}

void set_marks(const Marks& m)
{
    std::string selected = place_path(m.selected), hover = place_path(m.hover);
    std::lock_guard<std::mutex> hold(path_lock);
    chart_marks.selected = selected;
    chart_marks.hover = hover;
}

class MarksAlone : public ::testing::Test {
  protected:
    void SetUp() override
    {
        chart_test_app();
        for (int i = 0; i < 64; i++)
            slice_colors[i] = i < 4 ? 0x2040C0u * (i + 1) & 0xFFFFFF : 0x30A050;
        slice_colors[5] = kBackground;
        WindowSettings.Col_Background = kBackground;
        WindowSettings.Prozent = 1;
        Max_Path_Len = 0;
        Spalten = 1;
        publish_fixture(directory());
    }
    void TearDown() override
    {
        std::lock_guard<std::mutex> hold(path_lock);
        chart_marks = ChartMarks{};
        for (HPS ps : made)
            gpi_destroy_ps(ps);
        clear_fixture();
    }

    // A surface as torte gives it: RGB mode, the background filled in, then the whole chart.
    HPS drawn(const Marks& m, LONG height = H)
    {
        // The places come from a drawing before; the first one makes them.
        if (shown_count() == 0) fresh(height);
        set_marks(m);
        HPS ps = fresh(height);
        return ps;
    }

    HPS fresh(LONG height = H)
    {
        HPS ps = gpi_create_memory_ps(W, height);
        made.push_back(ps);
        EXPECT_TRUE(gpi_surface_set_font(*gpi_ps_surface(ps), "10.Helv"));
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL all = {0, 0, W, height};
        gpi_fill_rect(ps, &all, static_cast<LONG>(kBackground));
        GpiSetBackColor(ps, static_cast<LONG>(kBackground));
        draw_chart(ps, "T:", W, height);
        return ps;
    }

    std::vector<ULONG> pixels(HPS ps)
    {
        std::vector<ULONG> out;
        for (LONG y = 0; y < H; y++)
            for (LONG x = 0; x < W; x++)
                out.push_back(gpi_surface_pixel(*gpi_ps_surface(ps), x, y));
        return out;
    }

    // Where the two pictures differ, as "x,y" of the first pixel, or "".
    std::string first_difference(HPS a, HPS b)
    {
        std::vector<ULONG> pa = pixels(a), pb = pixels(b);
        for (size_t i = 0; i < pa.size(); i++)
            if (pa[i] != pb[i]) {
                long n = 0;
                for (size_t j = i; j < pa.size(); j++)
                    n += pa[j] != pb[j];
                char t[80];
                snprintf(t, sizeof t, " %06lx/%06lx, %ld pixels", (unsigned long)pa[i],
                         (unsigned long)pb[i], n);
                return std::to_string(i % W) + "," + std::to_string(i / W) + t;
            }
        return "";
    }

    std::vector<HPS> made;
};

}  // namespace

// Each case starts from a whole drawing with the first marks and moves them step by step:
// onto neighbours of one colour, the wide wedge, slices of a degree, the background-coloured
// entry, the last line before the rest, off the chart and back.
TEST_F(MarksAlone, MovesGiveTheWholeDrawingsPicture)
{
    struct Case {
        const char* what;
        std::vector<Marks> steps;
    } cases[] = {
        {"selection down the legend", {{0, NONE}, {1, NONE}, {2, NONE}, {3, NONE}, {4, NONE}}},
        {"selection back up onto the wide wedge", {{6, NONE}, {5, NONE}, {4, NONE}, {0, NONE}}},
        {"pointer over slices and lines, selection kept",
         {{3, NONE}, {3, 0}, {3, 6}, {3, 3}, {3, 20}, {3, LAST}}},
        {"pointer and selection on the same entries", {{7, 7}, {20, 7}, {LAST, 20}, {7, LAST}}},
        {"small slices side by side", {{22, NONE}, {23, 24}, {24, 23}, {25, 26}}},
        {"onto an entry without a line and back", {{9, NONE}, {FOLDED, 9}, {9, FOLDED}, {2, 1}}},
        {"past the last line through the rest",
         {{LAST, NONE}, {FIRST_FOLDED, NONE}, {NEXT_FOLDED, 3}, {FOLDED, NONE}, {FIRST_FOLDED, 5}}},
        {"from the rest back onto the last line", {{NEXT_FOLDED, NONE}, {LAST, NONE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HPS moved = drawn(c.steps.front());
        std::vector<ULONG> first = pixels(moved);
        for (size_t s = 1; s < c.steps.size(); s++) {
            set_marks(c.steps[s]);
            ASSERT_TRUE(redraw_marks(moved, "T:", W, H)) << "step " << s;
        }
        HPS whole = drawn(c.steps.back());
        EXPECT_EQ(first_difference(moved, whole), "");
        // The marks are seen: the moves changed the picture.
        EXPECT_TRUE(pixels(whole) != first);
    }
}

// A selection among the entries folded into the last line marks that entry's wedge on the pie
// and underlines the last line, which names it; the legend's own lines keep no mark. A low
// window folds entries whose wedges have width.
TEST_F(MarksAlone, AFoldedSelectionMarksItsWedgeAndTheLastLine)
{
    const LONG low = 200;
    drawn({0, NONE}, low);
    HPS last = drawn({LAST, NONE}, low);
    HPS first = drawn({FIRST_FOLDED, NONE}, low);
    HPS next = drawn({NEXT_FOLDED, NONE}, low);
    ShownEntry top, fold;
    ASSERT_TRUE(shown_entry(0, &top));
    ASSERT_TRUE(shown_entry(shown_count(), &fold));
    // Differences left of the legend (on the pie), on the last line's underline, and on the
    // underline of the line above it.
    auto differ = [&](HPS a, HPS b, LONG x0, LONG x1, LONG y0, LONG y1) {
        long n = 0;
        for (LONG y = y0; y <= y1; y++)
            for (LONG x = x0; x < x1; x++)
                n += gpi_surface_pixel(*gpi_ps_surface(a), x, y) !=
                     gpi_surface_pixel(*gpi_ps_surface(b), x, y);
        return n;
    };
    ShownEntry above;
    ASSERT_TRUE(shown_entry(shown_count() - 1, &above));
    LONG pie = top.line.xLeft - 5;
    EXPECT_GT(differ(first, next, 0, pie, 0, low - 1), 20) << "the two folded wedges";
    // The last line's text starts where it fits, so its whole width is looked at.
    EXPECT_GT(differ(last, first, fold.line.xLeft, fold.line.xRight, fold.line.yBottom,
                     fold.line.yBottom),
              30)
        << "the last line's underline";
    EXPECT_GT(differ(last, first, above.line.xLeft, above.line.xLeft + 40, above.line.yBottom,
                     above.line.yBottom),
              30)
        << "the underline above it goes";
}

// A drawing of another directory, size or tree is no base for the marks alone.
TEST_F(MarksAlone, OnlyTheSameDirectorySizeAndTreeRepaintMarksAlone)
{
    HPS ps = drawn({1, NONE});
    set_marks({2, NONE});
    EXPECT_FALSE(redraw_marks(ps, "T:\\gross", W, H));
    EXPECT_FALSE(redraw_marks(ps, "T:", W + 1, H));
    EXPECT_TRUE(redraw_marks(ps, "T:", W, H));
    publish_fixture(directory());
    EXPECT_FALSE(redraw_marks(ps, "T:", W, H));
}
