// Entry colours that stay visible on the background, and edges between slices of one colour.
#include "chart/colours.h"

#include <algorithm>
#include <cmath>

#include "platform/gpi.h"
#include "shell/globals.h"

ULONG entry_colour(LONG k)
{
    ULONG c = slice_colors[k % 64].load();
    // Bit 6 of each channel moves every channel by 64, so the colour differs from the
    // background whatever its shade.
    return c == WindowSettings.Col_Background.load() ? c ^ 0x404040 : c;
}

LONG mark_colour(void)
{
    ULONG bg = WindowSettings.Col_Background.load();
    ULONG lum = (((bg >> 16) & 0xFF) * 299 + ((bg >> 8) & 0xFF) * 587 + (bg & 0xFF) * 114) / 1000;
    return lum < 128 ? 0xFFFFFF : 0x000000;
}

void draw_edges(const SliceSpec& pie, const SliceAngles* angles, LONG count, const RECTL* box)
{
    if (pie.radius <= 0) return;
    GpiSetColor(pie.ps, static_cast<LONG>(WindowSettings.Col_Background.load()));
    GpiSetLineType(pie.ps, LINETYPE_SOLID);
    POINTL center = {pie.center_x, pie.center_y};
    // Entry k begins at slice 2k; it meets entry k-1 there when both have a width.
    for (LONG s = 2; s + 1 < count; s += 2) {
        LONG k = s / 2;
        bool meet = angles[s].sweep + angles[s + 1].sweep > 0 &&
                    angles[s - 2].sweep + angles[s - 1].sweep > 0;
        if (!meet || entry_colour(k) != entry_colour(k - 1)) continue;
        double a = angles[s].start * M_PI / 180.0;
        POINTL rim = {pie.center_x + static_cast<LONG>(std::lround(pie.radius * std::cos(a))),
                      pie.center_y + static_cast<LONG>(std::lround(pie.radius * std::sin(a)))};
        if (box && (std::max(center.x, rim.x) + 2 < box->xLeft ||
                    std::min(center.x, rim.x) - 2 >= box->xRight ||
                    std::max(center.y, rim.y) + 2 < box->yBottom ||
                    std::min(center.y, rim.y) - 2 >= box->yTop))
            continue;
        GpiMove(pie.ps, &center);
        GpiLine(pie.ps, &rim);
    }
}
