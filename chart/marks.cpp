// Marks over the chart: a line under the entry's name and an arc along the inside of its
// wedge's rim, so the layout keeps its edges and a slice keeps its colour and hatch.
#include "chart/marks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "chart/colours.h"
#include "platform/gpi.h"
#include "shell/globals.h"

RECTL legend_line_rect(LONG x, LONG y, LONG h, LONG w, LONG descender)
{
    // With y = 100, h = 16 and descender = 4 the line spans 96 up to 112, so yBottom is also the
    // height at which the underline is drawn.
    return RECTL{x, y - descender, x + w, y - descender + h};
}

LONG selected_place(const std::string& path, LONG count, const DirEntry* sorted)
{
    for (LONG k = 0; k < count; k++)
        if (sorted[k].name == path) return k;
    return count > 0 ? 0 : -1;
}

static void bracket(HPS ps, const SliceSpec& pie, LONG start, LONG sweep)
{
    // Two arcs one pixel apart make the mark thicker. With a pie radius of 3 or less the first r
    // is already not positive, so nothing is drawn.
    for (LONG r = pie.radius - 3; r <= pie.radius - 2 && r > 0; r++) {
        double a = start * M_PI / 180.0;
        POINTL from = {pie.center_x + static_cast<LONG>(std::lround(r * std::cos(a))),
                       pie.center_y + static_cast<LONG>(std::lround(r * std::sin(a)))};
        POINTL center = {pie.center_x, pie.center_y};
        // GpiPartialArc joins the current position to the start of the arc with a line, so the pen
        // must already be there or a stray line appears.
        GpiMove(ps, &from);
        GpiPartialArc(ps, &center, MAKEFIXED(r, 0), MAKEFIXED(start, 0), MAKEFIXED(sweep, 0));
    }
}

static void mark(HPS ps, const SliceAngles* angles, LONG slices, const SliceSpec& pie,
                 const MarkedLine& m, LONG line_type)
{
    GpiSetLineType(ps, line_type);
    POINTL from = {m.line.xLeft, m.line.yBottom};
    POINTL to = {m.line.xLeft + m.underline - 1, m.line.yBottom};
    GpiMove(ps, &from);
    GpiLine(ps, &to);
    LONG k = m.k;
    // Entry k owns slices 2k and 2k+1. Without both, or without a pie, the underline is the whole
    // mark.
    if (2 * k + 1 >= slices || pie.radius <= 0) return;
    LONG start = angles[2 * k].start;
    // The two slices get one arc: sweeps of 30 and 12 degrees give 42.
    LONG sweep = angles[2 * k].sweep + angles[2 * k + 1].sweep;
    if (sweep > 0) bracket(ps, pie, start, sweep);
}

void draw_marks(HPS ps, const SliceAngles* angles, LONG slices, const SliceSpec& pie,
                const MarkedLine& selected, const MarkedLine& hover)
{
    GpiSetColor(ps, mark_colour());
    // An entry both selected and hovered gets only the solid mark.
    if (hover.k >= 0 && hover.k != selected.k) mark(ps, angles, slices, pie, hover, LINETYPE_DOT);
    if (selected.k >= 0) mark(ps, angles, slices, pie, selected, LINETYPE_SOLID);
    GpiSetLineType(ps, LINETYPE_SOLID);
}

// Smooth edges reach a pixel or two beyond the geometry.
static const LONG MARK_MARGIN = 3;

LONG mark_boxes(const SliceAngles* angles, LONG slices, const SliceSpec& pie, const RECTL& line,
                LONG k, RECTL* boxes)
{
    LONG count = 0;
    // The box surrounds only the underline, not the text above it; the extra 1 is there because
    // yTop is exclusive.
    boxes[count++] = {line.xLeft - MARK_MARGIN, line.yBottom - MARK_MARGIN,
                      line.xRight + MARK_MARGIN, line.yBottom + MARK_MARGIN + 1};
    if (2 * k + 1 >= slices || pie.radius <= 0) return count;
    LONG start = angles[2 * k].start;
    LONG sweep = angles[2 * k].sweep + angles[2 * k + 1].sweep;
    // A sweep of 40 gives pieces of 15, 15 and 10 degrees; a full circle needs 24, which fits in
    // MARK_BOXES with the underline's box.
    for (LONG from = 0; from < sweep && count < MARK_BOXES; from += MARK_ARC_PIECE)
        // The inner arc lies a pixel further in.
        boxes[count++] =
            arc_box(pie, pie.radius - 2, start + from, std::min<LONG>(MARK_ARC_PIECE, sweep - from),
                    false, MARK_MARGIN + 1);
    return count;
}
