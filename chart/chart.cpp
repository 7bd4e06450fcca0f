// The chart of one directory: extraction, layout, pie and legend.
#include <algorithm>
#include <cstring>
#include <string>

#include "chart/access.h"
#include "chart/marks.h"
#include "chart/shown.h"
#include "chart/zeichnen.h"
#include "platform/gpi.h"
#include "shell/globals.h"
#include "shell/names.h"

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
        out.x0 = legend_w < width / 2 ? width - legend_w - 5 : width / 2 + 5;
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

// Returns how many lines it drew, their rectangles in lines.
static LONG draw_legend(HPS ps, LONG n, const DirEntry* entries, const ChartLayout& at, LONG h,
                        LONG descender, LONG wN, LONG wS, LONG wP, ULONG max_len, LONG columns,
                        RECTL* lines)
{
    // Column after column, each filled from the top.
    LONG rows = columns > 1 ? legend_rows(n, columns) : MAX_LEGEND_LINES;
    for (LONG i = 0; i < n && i < MAX_LEGEND_LINES; i++) {
        const DirEntry& e = entries[i];
        LONG x = at.x0 + (i / rows) * (wN + wS + wP + LEGEND_COLUMN_GAP);
        LONG y = at.y0 - (i % rows) * h;
        GpiSetColor(ps, static_cast<LONG>(slice_colors[i].load()));
        std::string name = display_name(e.name, max_len);
        draw_text(ps, x, y, name.data(), name.size());
        draw_text(ps, x + wN + wS - e.size_width, y, e.size_text, strlen(e.size_text));
        draw_text(ps, x + wN + wS + wP - e.percent_width, y, e.percent_text,
                  strlen(e.percent_text));
        lines[i] = legend_line_rect(x, y, h, wN + wS + wP, descender);
    }
    return std::min<LONG>(n, MAX_LEGEND_LINES);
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

    GpiSetLineType(ps, LINETYPE_SOLID);
    GpiSetBackMix(ps, BM_OVERPAINT);
    SliceSpec shape{ps, at.center_x, at.center_y, at.radius, 0, PATSYM_SOLID, 0, 0};
    // Only the legend's entries and the pie's need their sorted places.
    draw_slices(n, entries, shape, MAX_LEGEND_LINES);
    RECTL lines[MAX_LEGEND_LINES];
    LONG drawn = draw_legend(ps, n, entries, at, h, metrics.lMaxDescender, wN, wS, wP, max_len,
                             columns, lines);

    ChartMarks marks;
    {
        std::lock_guard<std::mutex> hold(path_lock);
        marks = chart_marks;
    }
    LONG selected = selected_place(marks.selected, drawn, entries);
    LONG hover = marks.hover.empty() ? -1 : selected_place(marks.hover, drawn, entries);
    if (hover >= 0 && entries[hover].name != marks.hover) hover = -1;
    draw_marks(ps, n, entries, total, shape, lines, drawn, wN, selected, hover);
    publish_shown(path, drawn, entries, lines, total);
    hand_over_entries(path, drawn, entries, selected);
    delete[] entries;
}
