// The chart of one directory: extraction, layout, pie and legend.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "chart/access.h"
#include "chart/colours.h"
#include "chart/marks.h"
#include "chart/shown.h"
#include "chart/changes.h"
#include "chart/chart.h"
#include "chart/entries.h"
#include "chart/slices.h"
#include "chart/widths.h"
#include "chart/zeichnen.h"
#include "chart/types.h"
#include "platform/gpi.h"
#include "platform/win.h"
#include "scan/compare.h"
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

// wP is the width of the share and the change column together.
static void legend_place(const ChartLayout& at, const LegendFit& fit, LONG i, LONG h, LONG wS,
                         LONG wP, LONG* x, LONG* y)
{
    // Column after column, each filled from the top.
    *x = at.x0 + (i / fit.rows) * (fit.name_width + wS + wP + LEGEND_COLUMN_GAP);
    *y = at.y0 - (i % fit.rows) * h;
}

// Whether the characters of a line at (x, y), w wide, may reach into box: a line pitch
// around it.
static bool line_meets(const RECTL* box, LONG x, LONG y, LONG w, LONG h)
{
    return !box || (x - h < box->xRight && box->xLeft < x + w + h && y - 2 * h < box->yTop &&
                    box->yBottom < y + 2 * h);
}

// The rectangles of the fitting lines, and of the last line for the rest when there is one.
// That line may run to the window's right edge and, in the first column beside the pie, reach
// left up to the pie's rim when its text needs the room. wP is the width of the share and
// change columns.
static void legend_rects(const ChartLayout& at, const LegendFit& fit, LONG h, LONG descender,
                         LONG wS, LONG wP, LONG width, LONG height, RECTL* lines, RECTL* fold)
{
    LONG x, y;
    for (LONG i = 0; i < fit.lines; i++) {
        legend_place(at, fit, i, h, wS, wP, &x, &y);
        lines[i] = legend_line_rect(x, y, h, fit.name_width + wS + wP, descender);
    }
    *fold = RECTL{0, 0, 0, 0};
    if (!fit.rest) return;
    legend_place(at, fit, fit.lines, h, wS, wP, &x, &y);
    LONG left = x;
    if (width > height && x == at.x0) left = std::min(x, at.center_x + at.radius + 10);
    *fold = legend_line_rect(left, y, h, std::max<LONG>(1, width - left), descender);
}

// Where the last line's text starts: in the legend's column when it fits there, else as far
// left as it needs within its line.
static LONG fold_start(HPS ps, const RECTL& fold, LONG column_x, const std::string& text)
{
    LONG w = text_width(ps, text.data(), text.size());
    return std::max(fold.xLeft, std::min(column_x, fold.xRight - 5 - w));
}

// What the entries without a line of their own hold together.
static uint64_t rest_bytes(const DirEntry* entries, LONG lines, uint64_t total)
{
    uint64_t listed = 0;
    for (LONG i = 0; i < lines; i++)
        listed += entries[i].tree_alloc;
    return total > listed ? total - listed : 0;
}

// The last line for the rest: "... 23 weitere, 1.2MB", and with the selection (sorted place
// `selected`) among them also that entry, its name last so that the cut to the window's
// edge takes only the name. `spoken` gets the whole text; too narrow a line drops the count
// of the rest first, so that the selected entry's number and figures still show.
static std::string fold_text(HPS ps, const std::string& dir, LONG n, LONG lines, uint64_t rest,
                             uint64_t total, LONG selected, ULONG max_len, const RECTL& fold,
                             std::string* spoken)
{
    char size[32], text[1024];
    format_size_text(rest, size);
    ShownEntry e;
    if (selected < lines || !shown_entry(selected, &e)) {
        snprintf(text, sizeof text, karu3_text(IDS_LEGEND_REST), static_cast<long>(n - lines),
                 size);
        *spoken = text;
        return text;
    }
    char own_size[32], share[32] = "";
    format_size_text(e.alloc, own_size);
    if (WindowSettings.Prozent.load())
        format_share_text(e.path == dir ? 0 : 1, e.alloc, total, share);
    std::string figures = entry_figures(own_size, share, e.change_text);
    std::string name = display_name(e.path, max_len);
    snprintf(text, sizeof text, karu3_text(IDS_LEGEND_REST_SELECTED), static_cast<long>(n - lines),
             size, static_cast<long>(selected + 1), figures.c_str(), name.c_str());
    *spoken = text;
    LONG room = fold.xRight - fold.xLeft - 5;
    if (text_width(ps, text, strlen(text)) > room)
        snprintf(text, sizeof text, karu3_text(IDS_LEGEND_SELECTED_ALONE),
                 static_cast<long>(selected + 1), figures.c_str(), name.c_str());
    return fit_name(ps, text, room);
}

// Draws the fitting lines at their rectangles and the last line's text `fold_line` for the
// rest. With `box` only the lines that may reach into it are drawn.
static void draw_legend(HPS ps, const DirEntry* entries, const ChartLayout& at,
                        const LegendFit& fit, LONG h, LONG wS, LONG wP, LONG wC, ULONG max_len,
                        const RECTL& fold, const std::string& fold_line, const RECTL* box = nullptr)
{
    LONG wN = fit.name_width;
    for (LONG i = 0; i < fit.lines; i++) {
        const DirEntry& e = entries[i];
        LONG x, y;
        legend_place(at, fit, i, h, wS, wP + wC, &x, &y);
        if (!line_meets(box, x, y, wN + wS + wP + wC, h)) continue;
        GpiSetColor(ps, static_cast<LONG>(entry_colour(i)));
        std::string name = fit_name(ps, display_name(e.name, max_len), wN);
        draw_text(ps, x, y, name.data(), name.size());
        draw_text(ps, x + wN + wS - e.size_width, y, e.size_text, strlen(e.size_text));
        draw_text(ps, x + wN + wS + wP - e.percent_width, y, e.percent_text,
                  strlen(e.percent_text));
        draw_text(ps, x + wN + wS + wP + wC - e.change_width, y, e.change_text,
                  strlen(e.change_text));
    }
    if (!fit.rest) return;
    LONG x, y;
    legend_place(at, fit, fit.lines, h, wS, wP + wC, &x, &y);
    // Its text may run past the columns.
    x = fold_start(ps, fold, x, fold_line);
    if (!line_meets(box, x, y, 1 << 20, h)) return;
    GpiSetColor(ps, mark_colour());
    draw_text(ps, x, y, fold_line.data(), fold_line.size());
}

// With no figures only the message is written, on the background torte has filled in.
static void draw_no_data(HPS ps, LONG height)
{
    GpiSetColor(ps, 2);
    GpiSetBackColor(ps, CLR_BLACK);
    draw_text(ps, 10, height - 18, str_no_data, strlen(str_no_data));
    forget_slice_paths();
}

// The last full drawing, kept by torte (and only used there) so that a change of the marks
// repaints what they touch instead of the whole chart.
struct ChartScene {
    bool valid = false;
    std::string path;
    LONG width = 0, height = 0;
    std::weak_ptr<const DirTree> tree;
    std::weak_ptr<const DirTree> base;  // the baseline compared with, and whether as growth
    int growth = 0;
    LONG n = 0;
    uint64_t total = 0;
    std::vector<DirEntry> lines;  // the entries with a legend line, sorted
    RECTL line_rects[MAX_LEGEND_LINES];
    RECTL fold;               // the last line, for the rest
    std::string fold_line;    // its text, which names the selection when it is among the rest
    std::string fold_spoken;  // the same whole, for the screen readers
    uint64_t rest = 0;
    ChartLayout at;
    LegendFit fit;
    LONG h = 0, descender = 0, wS = 0, wP = 0, wC = 0;
    ULONG max_len = 0;
    SliceSpec shape;
    SliceAngles angles[MAX_PIE_SLICES];
    LONG slices = 0;
    LONG selected = -1, hover = -1;
};
static ChartScene scene;

// The figures whose order the shown entries last got, so that drawings of the same figures
// (a new size, new colours) keep it instead of sorting the whole directory again.
struct OrderKey {
    bool valid = false;
    std::string path;
    std::weak_ptr<const DirTree> tree, base;
    int growth = 0;
    LONG n = 0;
    uint64_t total = 0;
    bool same(const OrderKey& o) const
    {
        return valid && o.valid && path == o.path && !tree.owner_before(o.tree) &&
               !o.tree.owner_before(tree) && !base.owner_before(o.base) &&
               !o.base.owner_before(base) && growth == o.growth && n == o.n && total == o.total;
    }
};
static OrderKey kept_order;

// The marks' places among the sorted entries, `drawn` of them with a legend line: the
// selection on the biggest when it is not there (among the rest only when `folds`), the hover
// on a legend line or nowhere.
static void mark_places(LONG drawn, const DirEntry* entries, bool folds, LONG* selected,
                        LONG* hover)
{
    ChartMarks marks;
    {
        std::lock_guard<std::mutex> hold(path_lock);
        marks = chart_marks;
    }
    *selected = selected_place(marks.selected, drawn, entries);
    bool on_line = *selected >= 0 && entries[*selected].name == marks.selected;
    if (folds && !on_line && !marks.selected.empty()) {
        LONG k = shown_index(marks.selected, marks.selected_place);
        if (k >= drawn) *selected = k;
    }
    *hover = marks.hover.empty() ? -1 : selected_place(marks.hover, drawn, entries);
    if (*hover >= 0 && entries[*hover].name != marks.hover) *hover = -1;
}

// The mark of sorted entry k: its legend line, or the last line for an entry of the rest.
static MarkedLine marked(const ChartScene& c, HPS ps, LONG k)
{
    if (k < 0) return MarkedLine{-1, {}, 0};
    if (k < c.fit.lines) return MarkedLine{k, c.line_rects[k], c.fit.name_width};
    LONG x, y;
    legend_place(c.at, c.fit, c.fit.lines, c.h, c.wS, c.wP + c.wC, &x, &y);
    RECTL line = c.fold;
    line.xLeft = fold_start(ps, c.fold, x, c.fold_line);
    return MarkedLine{k, line, text_width(ps, c.fold_line.data(), c.fold_line.size())};
}

// The screen readers' item of sorted entry k: its line, or the last line for the rest.
static LONG item_of(const ChartScene& c, LONG k)
{
    return k < c.fit.lines ? k : c.fit.lines;
}

// Paints what the last drawing has inside box, as it painted it: the background, the slices
// that reach in, the legend and the marks, clipped to the box.
static void repaint_box(HPS ps, const ChartScene& c, const RECTL& box)
{
    if (GpiIntersectClipRectangle(ps, &box) != RGN_RECT) {
        GpiSetClipRegion(ps, NULLHANDLE, nullptr);
        return;
    }
    LONG background = static_cast<LONG>(WindowSettings.Col_Background.load());
    WinFillRect(ps, &box, background);
    GpiSetBackColor(ps, background);
    GpiSetLineType(ps, LINETYPE_SOLID);
    GpiSetBackMix(ps, BM_OVERPAINT);
    GpiSetSmoothing(ps, TRUE);
    SliceSpec shape = c.shape;
    shape.ps = ps;
    if (c.total) repaint_slices(shape, c.angles, c.slices, box);
    GpiSetSmoothing(ps, FALSE);
    draw_legend(ps, c.lines.data(), c.at, c.fit, c.h, c.wS, c.wP, c.wC, c.max_len, c.fold,
                c.fold_line, &box);
    GpiSetSmoothing(ps, TRUE);
    draw_marks(ps, c.angles, c.slices, shape, marked(c, ps, c.selected), marked(c, ps, c.hover));
    GpiSetSmoothing(ps, FALSE);
    GpiSetClipRegion(ps, NULLHANDLE, nullptr);
}

BOOL redraw_marks(HPS ps, const char* path, LONG width, LONG height)
{
    ChartScene& c = scene;
    if (!c.valid || c.path != path || c.width != width || c.height != height ||
        c.tree.lock() != tree_root.load() || c.base.lock() != baseline_tree.load() ||
        c.growth != show_growth.load())
        return FALSE;
    LONG selected, hover;
    mark_places(c.fit.lines, c.lines.data(), c.fit.rest, &selected, &hover);
    if (selected == c.selected && hover == c.hover) return TRUE;
    GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    // A selection among the rest changes the last line's text: all of it is painted again.
    bool fold_changed = c.fit.rest && (c.selected >= c.fit.lines || selected >= c.fit.lines);
    MarkedLine touched[4] = {marked(c, ps, c.selected), marked(c, ps, c.hover), {}, {}};
    LONG was = c.selected;
    c.selected = selected;
    c.hover = hover;
    if (fold_changed)
        c.fold_line = fold_text(ps, c.path, c.n, c.fit.lines, c.rest, c.total, selected, c.max_len,
                                c.fold, &c.fold_spoken);
    touched[2] = marked(c, ps, selected);
    touched[3] = marked(c, ps, hover);
    for (const MarkedLine& m : touched) {
        if (m.k < 0) continue;
        RECTL boxes[MARK_BOXES];
        LONG count = mark_boxes(c.angles, c.total ? c.slices : 0, c.shape, m.line, m.k, boxes);
        for (LONG b = 0; b < count; b++)
            repaint_box(ps, c, boxes[b]);
    }
    if (fold_changed) {
        RECTL line = c.fold;
        line.yBottom -= 3;
        line.yTop += 3;
        repaint_box(ps, c, line);
    }
    // The screen readers hear the entry now selected once: onto the last line its new text
    // comes first, off it the selection.
    LONG fold_item = c.fit.lines;
    if (fold_changed && selected >= c.fit.lines)
        WinSetAccessibleItem(hwnd_client, fold_item, c.fold_spoken.c_str());
    if (was != selected) WinSetAccessibleSelection(hwnd_client, item_of(c, selected));
    if (fold_changed && selected < c.fit.lines)
        WinSetAccessibleItem(hwnd_client, fold_item, c.fold_spoken.c_str());
    return TRUE;
}

void draw_chart(HPS ps, const char* path, LONG width, LONG height)
{
    scene.valid = false;
    std::weak_ptr<const DirTree> tree = tree_root.load();
    std::weak_ptr<const DirTree> base = baseline_tree.load();
    int growth = show_growth.load();
    GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(ps, sizeof metrics, &metrics);
    LONG h = metrics.lEmHeight;
    GpiSetBackColor(ps, static_cast<LONG>(WindowSettings.Col_Background.load()));

    // The types view draws the drive's file types in place of the directory's entries, under
    // a name no directory has, so no redraw of the marks takes it for the directory's.
    bool types = Typen_Ansicht.load() != 0;
    if (types) path = karu3_text(IDS_TYPES_VIEW);
    LONG count = 0;
    DirEntry* entries = nullptr;
    LONG n = types ? type_entries(&entries) : liefere_Ausgabedaten(path, &count, &entries);
    bool provisional = n == 0 && !types && provisional_Ausgabedaten(path, &count, &entries) > 0;
    if (provisional) n = count;
    if (n == 0) {
        draw_no_data(ps, height);
        forget_shown();
        kept_order.valid = false;
        chart_source = CHART_NONE;
        hand_over_no_data(path);
        return;
    }
    title_bytes = entries[0].tree_alloc;
    title_files = entries[0].tree_files;
    n = compare_entries(n, &entries, growth != 0);
    uint64_t total = entries[0].tree_alloc;

    // The entries keep their full paths, which a click needs; the legend shows the display
    // form, made only for the names that are measured or drawn.
    ULONG max_len = Max_Path_Len.load();
    LONG wN = 0;
    LONG wS = 0;
    LONG wP = 0;
    measure_chart_texts(ps, n, entries, max_len, &wN, &wS, &wP);
    LONG wC = measure_change_texts(ps, n, entries);
    LONG columns = std::max<LONG>(1, std::min<LONG>(Spalten.load(), 3));
    ChartLayout at = chart_layout_columns(width, height, n, h, wN, wS, wP + wC, columns);

    LegendFit fit = fit_legend(n, at, width, h, metrics.lMaxDescender, wN, wS, wP + wC, columns);

    GpiSetLineType(ps, LINETYPE_SOLID);
    GpiSetBackMix(ps, BM_OVERPAINT);
    SliceSpec shape{ps, at.center_x, at.center_y, at.radius, 0, PATSYM_SOLID, 0, 0};
    // Only the legend's entries and the pie's need their sorted places. Slices, rim and
    // marks get smooth edges; their regions stay as they are.
    GpiSetSmoothing(ps, TRUE);
    draw_slices(n, entries, shape, MAX_LEGEND_LINES);
    GpiSetSmoothing(ps, FALSE);
    LONG drawn = fit.lines;

    ChartScene& c = scene;
    c.slices = total ? pie_angles(n, entries, total, c.angles) : 0;
    RECTL lines[MAX_LEGEND_LINES];
    legend_rects(at, fit, h, metrics.lMaxDescender, wS, wP + wC, width, height, lines, &c.fold);
    // The keyboard walks on past the legend through the rest in the same order: the whole
    // directory sorted once for the figures it shows. Figures so far change twice a second;
    // their walk ends with the entries the pie has sorted anyway.
    OrderKey order{!provisional, path, tree, base, growth, n, total};
    bool same_order = order.same(kept_order);
    std::vector<LONG> places;
    if (!same_order || shown_total() != n) {
        // The records stay where the slices left them; only their keys are sorted.
        LONG placed = total ? sorted_places(n, MAX_LEGEND_LINES) : n;
        places.resize(provisional ? placed : n);
        std::iota(places.begin(), places.begin() + placed, 0);
        if (placed < n && !provisional)
            entry_order(n - placed, entries + placed, places.data() + placed);
        for (LONG k = placed; k < static_cast<LONG>(places.size()); k++)
            places[k] += placed;
    }
    // From here the shown entries hold the array; it is freed by the next drawing.
    publish_shown(path, drawn, n, entries, std::move(places), lines, c.fold, total, same_order);
    kept_order = order;
    mark_places(drawn, entries, fit.rest, &c.selected, &c.hover);
    c.n = n;
    c.total = total;
    c.rest = rest_bytes(entries, drawn, total);
    c.fit = fit;
    c.max_len = max_len;
    c.at = at;
    c.h = h;
    c.descender = metrics.lMaxDescender;
    c.wS = wS;
    c.wP = wP;
    c.wC = wC;
    c.fold_spoken.clear();
    c.fold_line = fit.rest ? fold_text(ps, path, n, drawn, c.rest, total, c.selected, max_len,
                                       c.fold, &c.fold_spoken)
                           : std::string();
    draw_legend(ps, entries, at, fit, h, wS, wP, wC, max_len, c.fold, c.fold_line);
    c.lines.assign(entries, entries + drawn);
    std::copy(lines, lines + drawn, c.line_rects);
    GpiSetSmoothing(ps, TRUE);
    draw_marks(ps, c.angles, c.slices, shape, marked(c, ps, c.selected), marked(c, ps, c.hover));
    GpiSetSmoothing(ps, FALSE);
    // Set with the entries shown, so the window thread never takes one for the other.
    chart_source = provisional ? CHART_PROVISIONAL : CHART_FINAL;
    hand_over_entries(path, drawn, entries, item_of(c, c.selected), c.fold_spoken);

    c.path = path;
    c.width = width;
    c.height = height;
    c.tree = tree;
    c.base = base;
    c.growth = growth;
    c.shape = shape;
    // Figures so far change without a new tree: each of their drawings is a whole one.
    c.valid = !provisional;
}
