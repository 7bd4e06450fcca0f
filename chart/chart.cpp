// The chart of one directory: extraction, layout, pie and legend.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart/access.h"
#include "chart/colours.h"
#include "chart/marks.h"
#include "chart/shown.h"
#include "chart/zeichnen.h"
#include "platform/gpi.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

LONG legend_rows(LONG n, LONG columns)
{
    LONG lines = std::min<LONG>(n, MAX_LEGEND_LINES);
    columns = std::max<LONG>(1, std::min<LONG>(columns, 3));
    return std::max<LONG>((lines + columns - 1) / columns, 1);
}

ChartLayout chart_layout(LONG width, LONG height, LONG n, LONG h, LONG wN, LONG wS, LONG wP)
{
    return chart_layout_columns(width, height, n, h, wN, wS, wP, 1);
}

// Several columns make the legend wider and shorter; the pie takes what the whole block
// leaves, so the two never meet.
ChartLayout chart_layout_columns(LONG width, LONG height, LONG n, LONG h, LONG wN, LONG wS, LONG wP,
                                 LONG columns)
{
    ChartLayout out;
    columns = std::max<LONG>(1, std::min<LONG>(columns, 3));
    LONG rows = columns == 1 ? n : legend_rows(n, columns);
    LONG legend_h = (rows - 1) * h + 10;
    LONG legend_w = columns * (wS + wP + wN) + (columns - 1) * LEGEND_COLUMN_GAP;
    if (width > height) {
        out.y0 = height - 5 - h;
        // A wide legend takes what a pie of the window's height leaves, at most half.
        LONG pie_x0 = 2 * (std::min<LONG>(height / 2 - 5, 255) + 5) + 5;
        out.x0 = legend_w < width / 2
                     ? width - legend_w - 5
                     : std::min(width / 2 + 5, std::max(width - legend_w - 5, pie_x0));
        LONG area = out.x0 - 5;
        out.radius = std::min(area / 2 - 5, height / 2 - 5);
        out.center_x = area / 2;
        out.center_y = height / 2;
    } else {
        out.x0 = 5;
        out.y0 = legend_h < height / 2 ? legend_h + 5 : height / 2 - 5;
        LONG bottom = out.y0 + 5 + h;
        out.radius = std::min((height - bottom) / 2 - 5, width / 2 - 5);
        out.center_x = width / 2;
        out.center_y = height - (height - bottom) / 2;
    }
    // A window too small for a pie gets none rather than a radius that wraps.
    out.radius = std::max<LONG>(std::min<LONG>(out.radius, 255), 0);
    return out;
}

static void draw_text(HPS ps, LONG x, LONG y, const char* text, size_t len)
{
    if (len == 0) return;
    POINTL at = {x, y};
    GpiCharStringAt(ps, &at, static_cast<LONG>(len), text);
}

// Where the legend goes and how much of it fits: lines in columns of `rows`, names cut to
// `name_width`, `lines` of them, and a last line for the rest when not all fit.
struct LegendFit {
    LONG rows;
    LONG name_width;
    LONG lines;
    bool rest;
};

static LegendFit fit_legend(LONG n, const ChartLayout& at, LONG width, LONG h, LONG descender,
                            LONG wN, LONG wS, LONG wP, LONG columns)
{
    LegendFit fit;
    // Names give way, so the size and share columns always show.
    LONG room = (width - 5 - at.x0 - (columns - 1) * LEGEND_COLUMN_GAP) / columns - wS - wP;
    fit.name_width = std::max<LONG>(0, std::min(wN, room));
    // Lines whose characters stay inside the window, below each other.
    LONG fit_rows = at.y0 >= descender ? (at.y0 - descender) / h + 1 : 1;
    fit.rows = std::max<LONG>(1, columns > 1 ? std::min(legend_rows(n, columns), fit_rows)
                                             : std::min<LONG>(fit_rows, MAX_LEGEND_LINES));
    LONG capacity = std::min<LONG>(fit.rows * columns, MAX_LEGEND_LINES);
    fit.rest = n > capacity;
    fit.lines = fit.rest ? capacity - 1 : n;
    return fit;
}

static void legend_place(const ChartLayout& at, const LegendFit& fit, LONG i, LONG h, LONG wS,
                         LONG wP, LONG* x, LONG* y)
{
    // Column after column, each filled from the top.
    *x = at.x0 + (i / fit.rows) * (fit.name_width + wS + wP + LEGEND_COLUMN_GAP);
    *y = at.y0 - (i % fit.rows) * h;
}

// Draws the fitting lines, their rectangles in lines, and "... 23 weitere, 1.2MB" for the
// rest; returns that last line's text ("" when every entry has its line).
static std::string draw_legend(HPS ps, LONG n, const DirEntry* entries, uint64_t total,
                               const ChartLayout& at, const LegendFit& fit, LONG h, LONG descender,
                               LONG wS, LONG wP, ULONG max_len, RECTL* lines)
{
    LONG wN = fit.name_width;
    uint64_t listed = 0;
    for (LONG i = 0; i < fit.lines; i++) {
        const DirEntry& e = entries[i];
        LONG x, y;
        legend_place(at, fit, i, h, wS, wP, &x, &y);
        GpiSetColor(ps, static_cast<LONG>(entry_colour(i)));
        std::string name = fit_name(ps, display_name(e.name, max_len), wN);
        draw_text(ps, x, y, name.data(), name.size());
        draw_text(ps, x + wN + wS - e.size_width, y, e.size_text, strlen(e.size_text));
        draw_text(ps, x + wN + wS + wP - e.percent_width, y, e.percent_text,
                  strlen(e.percent_text));
        lines[i] = legend_line_rect(x, y, h, wN + wS + wP, descender);
        listed += e.tree_alloc;
    }
    if (!fit.rest) return std::string();
    char size[32], rest[96];
    format_size_text(total > listed ? total - listed : 0, size);
    int len = snprintf(rest, sizeof rest, karu3_text(IDS_LEGEND_REST),
                       static_cast<long>(n - fit.lines), size);
    LONG x, y;
    legend_place(at, fit, fit.lines, h, wS, wP, &x, &y);
    GpiSetColor(ps, mark_colour());
    draw_text(ps, x, y, rest, static_cast<size_t>(len));
    return rest;
}

// With no figures only the message is written, on the background torte has filled in.
static void draw_no_data(HPS ps, LONG height)
{
    GpiSetColor(ps, 2);
    GpiSetBackColor(ps, CLR_BLACK);
    draw_text(ps, 10, height - 18, str_no_data, strlen(str_no_data));
    forget_slice_paths();
}

void draw_chart(HPS ps, const char* path, LONG width, LONG height)
{
    GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(ps, sizeof metrics, &metrics);
    LONG h = metrics.lEmHeight;
    GpiSetBackColor(ps, static_cast<LONG>(WindowSettings.Col_Background.load()));

    LONG count = 0;
    DirEntry* entries = nullptr;
    LONG n = liefere_Ausgabedaten(path, &count, &entries);
    if (n == 0) {
        draw_no_data(ps, height);
        forget_shown();
        hand_over_no_data(path);
        return;
    }
    uint64_t total = entries[0].tree_alloc;
    title_bytes = entries[0].tree_alloc;
    title_files = entries[0].tree_files;

    // The entries keep their full paths, which a click needs; the legend shows the display
    // form, made only for the names that are measured or drawn.
    ULONG max_len = Max_Path_Len.load();
    LONG wN = 0;
    LONG wS = 0;
    LONG wP = 0;
    measure_chart_texts(ps, n, entries, max_len, &wN, &wS, &wP);
    LONG columns = std::max<LONG>(1, std::min<LONG>(Spalten.load(), 3));
    ChartLayout at = chart_layout_columns(width, height, n, h, wN, wS, wP, columns);

    LegendFit fit = fit_legend(n, at, width, h, metrics.lMaxDescender, wN, wS, wP, columns);

    GpiSetLineType(ps, LINETYPE_SOLID);
    GpiSetBackMix(ps, BM_OVERPAINT);
    SliceSpec shape{ps, at.center_x, at.center_y, at.radius, 0, PATSYM_SOLID, 0, 0};
    // Only the legend's entries and the pie's need their sorted places. Slices, rim and
    // marks get smooth edges; their regions stay as they are.
    GpiSetSmoothing(ps, TRUE);
    draw_slices(n, entries, shape, MAX_LEGEND_LINES);
    GpiSetSmoothing(ps, FALSE);
    RECTL lines[MAX_LEGEND_LINES];
    std::string rest = draw_legend(ps, n, entries, total, at, fit, h, metrics.lMaxDescender, wS, wP,
                                   max_len, lines);
    LONG drawn = fit.lines;

    ChartMarks marks;
    {
        std::lock_guard<std::mutex> hold(path_lock);
        marks = chart_marks;
    }
    LONG selected = selected_place(marks.selected, drawn, entries);
    LONG hover = marks.hover.empty() ? -1 : selected_place(marks.hover, drawn, entries);
    if (hover >= 0 && entries[hover].name != marks.hover) hover = -1;
    GpiSetSmoothing(ps, TRUE);
    draw_marks(ps, n, entries, total, shape, lines, drawn, fit.name_width, selected, hover);
    GpiSetSmoothing(ps, FALSE);
    publish_shown(path, drawn, entries, lines, total);
    hand_over_entries(path, drawn, entries, selected, rest);
    delete[] entries;
}
