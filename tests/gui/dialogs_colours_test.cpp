// Colours dropped on the segment fields reach the chart only through "Sichern"; the legend
// columns chosen on the path page are drawn beside the pie, never over it.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "chart/chart.h"
#include "chart/widths.h"
#include "chart/zeichnen.h"
#include "resources/karu3_dialog.h"
#include "scan/scan.h"
#include "settings/setup.h"
#include "shell/globals.h"
#include "tests/gui/dialogs_fixture.h"
#include "tests/platform/gpi/gpi_test.h"

namespace {

// Filled into the drawing space before each draw and also set as the chart's own background, so
// any pixel that differs from it counts as ink.
const ULONG background = 0xFFFFF0;

// Drive T: with twelve directories of falling size, so the chart has thirteen entries.
class ChartColours : public DialogTest {
  protected:
    void SetUp() override
    {
        // The base fixture runs first because the drive's files are made under its dir, and
        // use_drives must name T: before Pfad_Lesen can read it.
        DialogTest::SetUp();
        std::string root = dir + "/driveT";
        for (int k = 1; k <= 12; k++) {
            std::filesystem::create_directories(root + "/d" + std::to_string(k));
            // Sizes fall in steps of 16384 bytes: d1 gets 12 * 16384 = 196608 and d12 gets 16384,
            // so no two directories tie for a place in the chart.
            std::ofstream(root + "/d" + std::to_string(k) + "/f", std::ios::binary)
                << std::string((size_t)(13 - k) * 16384, 'x');
        }
        use_drives("T=" + root);
        ASSERT_EQ(chdir(drive_dir('C').c_str()), 0);
        DirNode* tree = Pfad_Lesen("T:");
        ASSERT_NE(tree, nullptr);
        tree_root.store(std::make_shared<DirTree>(tree));
        // Every slot gets its own colour with green equal to blue: slot 6 is 0x100606, slot 63 is
        // 0x103F3F. None equals the colour dropped later.
        for (int k = 0; k < 64; k++)
            slice_colors[k] = 0x100000u + 0x000101u * (ULONG)k;
        WindowSettings.Col_Background = background;
        WindowSettings.Prozent = 1;
        Max_Path_Len = 0;
        Spalten = 1;
    }
    void TearDown() override
    {
        tree_root.store(nullptr);
        DialogTest::TearDown();
    }
    // Pixels of the colour in the chart of T: drawn as torte draws it.
    int chart_pixels(ULONG rgb)
    {
        // A fresh space for each call keeps the pixels of an earlier drawing out of the count.
        MemPs ps(400, 300);
        ps.fill(background);
        draw_chart(ps.hps, "T:", 400, 300);
        return ps.count(rgb, 0, 0, 400, 300);
    }
};

TEST_F(ChartColours, ADroppedForegroundReachesSliceSevenOnlyThroughSichern)
{
    const ULONG dropped = 0x12AB34;
    struct Case {
        const char* name;
        BOOL ctrl;  // Ctrl drops the foreground, a plain drop the background
        ULONG button;
        bool reaches_chart;
    };
    for (Case c : {Case{"foreground, Sichern", TRUE, DID_OK, true},
                   Case{"foreground, Abbruch", TRUE, DID_CANCEL, false},
                   Case{"background, Sichern", FALSE, DID_OK, false}}) {
        SCOPED_TRACE(c.name);
        // The first case leaves the dropped colour in slot 6. Without this reset the next case
        // would start with it in the chart and fail the check for zero pixels.
        for (int k = 0; k < 64; k++)
            slice_colors[k] = 0x100000u + 0x000101u * (ULONG)k;
        ASSERT_EQ(chart_pixels(dropped), 0);
        bool field_shows_it = false;
        // The lambda works on the open dialog. A failed ASSERT in it leaves only the lambda, so
        // the checks after run still execute and field_shows_it stays false.
        run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
            click_item(item(dlg, ID_SETUP_NOTEBOOK), SETUP_COLOUR_PAGE);
            // The segment fields have consecutive ids, so + 6 is the seventh field, which belongs
            // to slice_colors[6].
            HWND seg7 = item(setup_pages[SETUP_COLOUR_PAGE], ID_FIRST_SEGMENT + 6);
            RECTL r;
            WinQueryWindowRect(seg7, &r);
            ASSERT_TRUE(
                win_test_drop_color(seg7, r.xRight / 2, r.yTop / 2, dropped, c.ctrl, FALSE));
            settle();
            // The field shows the dropped colour (its text, or its background): greenish, where
            // it was grey and off-white before.
            LONG cx, cy;
            // The first call has no buffer and only fetches the size; the second fills the vector
            // made from it.
            win_test_image(seg7, &cx, &cy, nullptr, 0);
            std::vector<ULONG> px((size_t)(cx * cy));
            ASSERT_TRUE(win_test_image(seg7, &cx, &cy, px.data(), (ULONG)px.size()));
            // Looks for green more than 40 above red. The dropped colour has 0xAB - 0x12 = 153,
            // while the old 0x100606 has less green than red.
            for (ULONG p : px)
                if (((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) + 40) field_shows_it = true;
            click(item(dlg, c.button));
        });
        EXPECT_TRUE(field_shows_it);
        EXPECT_EQ(slice_colors[6].load(), c.reaches_chart ? dropped : 0x100606u);
        // The comparison is with a bool: the saved foreground must colour more than 200 pixels,
        // the other two cases must not.
        EXPECT_EQ(chart_pixels(dropped) > 200, c.reaches_chart);
        for (int k = 30; k < 64; k++)
            EXPECT_EQ(slice_colors[k].load(), 0x100000u + 0x000101u * (ULONG)k) << k;
    }
}

// Where the chart puts pie and legend for `columns`, as draw_chart computes it.
struct Placed {
    ChartLayout at;
    // Lines in one column, width of a column with its gap, height of a line, and number of
    // entries.
    LONG rows, column_width, h, n;
};

// Measures in the space that was drawn on, so the font metrics are those of the picture being
// checked. It draws nothing itself.
Placed place(HPS ps, LONG cx, LONG cy, LONG columns)
{
    GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    FONTMETRICS m{};
    GpiQueryFontMetrics(ps, sizeof m, &m);
    LONG count = 0;
    DirEntry* e = nullptr;
    LONG n = liefere_Ausgabedaten("T:", &count, &e);
    LONG wN = 0, wS = 0, wP = 0;
    measure_chart_texts(ps, n, e, 0, &wN, &wS, &wP);
    // The entries are needed only for the three text widths; the array belongs to this function
    // and is freed here.
    delete[] e;
    Placed p;
    p.at = chart_layout_columns(cx, cy, n, m.lEmHeight, wN, wS, wP, columns);
    p.rows = legend_rows(n, columns);
    p.column_width = wN + wS + wP + LEGEND_COLUMN_GAP;
    p.h = m.lEmHeight;
    p.n = n;
    return p;
}

TEST_F(ChartColours, LegendColumnsLieBesideThePieAndEachHoldsItsLines)
{
    struct Case {
        LONG cx, cy, columns;
    };
    for (Case c : {Case{520, 260, 2}, Case{640, 240, 3}, Case{300, 520, 2}, Case{320, 560, 3}}) {
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy) + ", " +
                     std::to_string(c.columns) + " columns");
        // draw_chart gets no column count as an argument, so the global has to be set before the
        // call.
        Spalten = (USHORT)c.columns;
        MemPs ps(c.cx, c.cy);
        ps.fill(background);
        draw_chart(ps.hps, "T:", c.cx, c.cy);
        Placed p = place(ps.hps, c.cx, c.cy, c.columns);
        ASSERT_EQ(p.n, 13);
        // Division rounded up: 13 entries make (13 + 1) / 2 = 7 rows in two columns and (13 + 2) /
        // 3 = 5 in three.
        ASSERT_EQ(p.rows, (13 + c.columns - 1) / c.columns);
        // Keeps the overlap check from passing merely because the pie has shrunk to almost
        // nothing.
        ASSERT_GT(p.at.radius, 20);
        // The legend's block: its columns side by side, its rows from the first baseline down.
        LONG left = p.at.x0, right = p.at.x0 + c.columns * p.column_width;
        // y grows upwards. With 7 rows of height 12 the block reaches from y0 + 12 down to y0 - 72
        // - 6, the last half line leaving room for descenders.
        LONG top = p.at.y0 + p.h, bottom = p.at.y0 - (p.rows - 1) * p.h - p.h / 2;
        // Measures from the middle of the pixel and allows 1.5 pixels beyond the radius for the
        // pie's edge.
        auto in_pie = [&](LONG x, LONG y) {
            double dx = x + 0.5 - p.at.center_x, dy = y + 0.5 - p.at.center_y;
            return std::sqrt(dx * dx + dy * dy) <= p.at.radius + 1.5;
        };
        auto in_legend = [&](LONG x, LONG y) {
            return x >= left && x < right && y >= bottom && y < top;
        };
        int stray = 0, legend_on_pie = 0;
        std::vector<int> column_ink(c.columns, 0);
        for (LONG y = 0; y < c.cy; y++)
            for (LONG x = 0; x < c.cx; x++) {
                bool ink = ps.pixel(x, y) != background;
                // Counted before the ink test, so the two areas may not overlap even where nothing
                // is drawn.
                if (in_pie(x, y) && in_legend(x, y)) legend_on_pie++;
                if (!ink) continue;
                if (!in_pie(x, y) && !in_legend(x, y)) stray++;
                // in_legend keeps x between left and right, so the index stays below columns. With
                // left 20 and width 150, x = 175 gives 155 / 150 = 1.
                if (in_legend(x, y) && !in_pie(x, y)) column_ink[(x - left) / p.column_width]++;
            }
        EXPECT_EQ(legend_on_pie, 0) << "the legend's block reaches into the pie";
        EXPECT_EQ(stray, 0) << "ink outside the pie and the legend's block";
        for (LONG k = 0; k < c.columns; k++)
            EXPECT_GT(column_ink[k], 20) << "column " << k << " is empty";
    }
}

}  // namespace
