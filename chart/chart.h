// Where pie and legend go, and the drawing of the whole chart.
#pragma once

#include "platform/base.h"

// Most legend lines drawn; the rest of the entries only get slices.
#define MAX_LEGEND_LINES 64

// Where pie and legend go in a client of width x height, for n entries, a line pitch of h and
// the widest name, size and share texts.
struct ChartLayout {
    LONG x0;  // left edge of the legend
    LONG y0;  // baseline of its first line
    LONG center_x;
    LONG center_y;
    LONG radius;
};
ChartLayout chart_layout(LONG width, LONG height, LONG n, LONG h, LONG wN, LONG wS, LONG wP);
// The same for a legend in `columns` columns (1 to 3) of legend_rows lines each, filled column
// after column, LEGEND_COLUMN_GAP pixels apart.
#define LEGEND_COLUMN_GAP 12
ChartLayout chart_layout_columns(LONG width, LONG height, LONG n, LONG h, LONG wN, LONG wS, LONG wP,
                                 LONG columns);
LONG legend_rows(LONG n, LONG columns);
// Draws the chart of `path` into ps; sets title_bytes and title_files. The drawing is kept
// for redraw_marks.
void draw_chart(HPS ps, const char* path, LONG width, LONG height);
// Repaints only what the marks of chart_marks change on the last drawing (the entries' slices
// and legend lines they touch), without extracting the directory again; the picture is the
// one draw_chart would give. FALSE when the last drawing is not of this path, size and tree
// (draw the whole chart then).
BOOL redraw_marks(HPS ps, const char* path, LONG width, LONG height);
