// The selection and the entry under the pointer, drawn over the chart.
#pragma once

#include <cstdint>

#include "chart/slices.h"

// The legend line of entry k of a legend whose first line has its baseline at y0 and left
// end at x, lines h apart, width w, in a font whose characters reach `descender` below the
// baseline.
RECTL legend_line_rect(LONG x, LONG y, LONG h, LONG w, LONG descender);
// The place of `path` among the first `count` sorted entries; 0 when it is not there (a new
// chart starts its selection on the biggest entry), -1 when there are none.
LONG selected_place(const std::string& path, LONG count, const DirEntry* sorted);
// One mark: sorted entry k (-1: none), the legend line it underlines and how far.
struct MarkedLine {
    LONG k;
    RECTL line;
    LONG underline;
};
// Underlines `selected` in the legend and draws an arc along the inside of its wedge's rim;
// `hover` the same in dots. angles are the pie's `slices` slices (none: no pie, only the
// legend lines).
void draw_marks(HPS ps, const SliceAngles* angles, LONG slices, const SliceSpec& pie,
                const MarkedLine& selected, const MarkedLine& hover);
// What the mark of entry k covers, each with a margin for smooth edges: its legend line's
// underline, and on the pie its arc in pieces of at most MARK_ARC_PIECE degrees (so a wide
// wedge does not make one box of half the pie); returns how many boxes (at most
// MARK_BOXES) it wrote.
#define MARK_ARC_PIECE 15
#define MARK_BOXES (1 + 360 / MARK_ARC_PIECE + 1)
LONG mark_boxes(const SliceAngles* angles, LONG slices, const SliceSpec& pie, const RECTL& line,
                LONG k, RECTL* boxes);
