// The colours an entry is drawn in, and the edges that part slices of one colour.
#pragma once

#include "chart/slices.h"

// The colour of sorted entry k's slices and legend line: its table colour, or, where that is
// the background's, one that differs from it (the table keeps what is stored).
ULONG entry_colour(LONG k);
// Black on a light background, white on a dark one: the marks and the legend's last line.
LONG mark_colour(void);
// Thin lines in the background's colour along the edges where two entries of one colour
// meet. angles are the slices of pie_angles, count of them. With `box` only the edges that
// reach into it.
void draw_edges(const SliceSpec& pie, const SliceAngles* angles, LONG count,
                const RECTL* box = nullptr);
