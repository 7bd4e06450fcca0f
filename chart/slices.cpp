// Pie slices: their angles and painting, the kept hit regions and the paths they lead to.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "chart/colours.h"
#include "chart/entries.h"
#include "chart/slices.h"
#include "platform/gpi.h"
#include "platform/win.h"
#include "shell/globals.h"
#include "shell/trace.h"

std::mutex slice_region_lock;
HRGN slice_regions[MAX_SLICE_REGIONS];
LONG slice_region_count;
// Full paths of the sorted entries whose regions are kept, entry k at position k.
static std::string slice_paths[MAX_SLICE_REGIONS / 2];
static LONG slice_path_count;

void pslice(HRGN* region_out, SliceSpec shape)
{
    POINTL center = {shape.center_x, shape.center_y};
    GpiSetCurrentPosition(shape.ps, &center);
    GpiSetPattern(shape.ps, shape.pattern);
    GpiSetColor(shape.ps, static_cast<LONG>(shape.color));
    GpiBeginPath(shape.ps, 1);
    GpiPartialArc(shape.ps, &center, MAKEFIXED(shape.radius, 0), MAKEFIXED(shape.start_angle, 0),
                  MAKEFIXED(shape.sweep_angle, 0));
    GpiEndPath(shape.ps);
    HRGN region = GpiPathToRegion(shape.ps, 1, FPATH_ALTERNATE);
    *region_out = region;
    if (region) {
        GpiPaintRegion(shape.ps, region);
        return;
    }
    snprintf(trace_text, sizeof trace_text, "GpiPathToRegion Error=%X",
             static_cast<unsigned>(WinGetLastError(hab_main)));
    trace("pslice", "zeichnen", 771, trace_text);
}

// Degrees of a share of the pie: at least 1, and never outside 0..360 before it becomes an
// integer, whatever the figures.
static LONG slice_degrees(uint64_t part, double scale)
{
    double a = static_cast<double>(part) * scale;
    if (!(a < 360.0)) a = 360.0;
    LONG whole = static_cast<LONG>(a);
    return whole < 1 ? 1 : whole;
}

// The regions being made by one drawing. A region that could not be made keeps its place as
// 0, so position / 2 is still the entry; a region past the list is released at once.
struct KeptRegions {
    HRGN handle[MAX_SLICE_REGIONS];
    LONG count;
};

static void paint_slice(const SliceSpec& shape, KeptRegions& kept)
{
    HRGN region = 0;
    pslice(&region, shape);
    if (kept.count < MAX_SLICE_REGIONS)
        kept.handle[kept.count++] = region;
    else if (region)
        GpiDestroyRegion(shape.ps, region);
}

// Swaps the new regions and paths in under the guard, so a click tests either the old
// drawing or the new one, and releases the old regions afterwards.
static void publish_regions(HPS ps, KeptRegions& kept, LONG n, const DirEntry* entries)
{
    LONG entries_kept = std::min<LONG>((kept.count + 1) / 2, n);
    std::string fresh[MAX_SLICE_REGIONS / 2];
    for (LONG k = 0; k < entries_kept; k++)
        fresh[k] = entries[k].name;
    KeptRegions old;
    {
        std::lock_guard<std::mutex> hold(slice_region_lock);
        old.count = slice_region_count;
        for (LONG i = 0; i < old.count; i++)
            old.handle[i] = slice_regions[i];
        for (LONG i = 0; i < kept.count; i++)
            slice_regions[i] = kept.handle[i];
        slice_region_count = kept.count;
        for (LONG k = 0; k < entries_kept; k++)
            slice_paths[k] = std::move(fresh[k]);
        for (LONG k = entries_kept; k < slice_path_count; k++)
            slice_paths[k].clear();
        slice_path_count = entries_kept;
    }
    for (LONG i = 0; i < old.count; i++)
        if (old.handle[i]) GpiDestroyRegion(ps, old.handle[i]);
}

static bool boxes_meet(const RECTL& a, const RECTL& b)
{
    return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}

RECTL arc_box(const SliceSpec& pie, double radius, LONG start, LONG sweep, bool centre, LONG margin)
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    if (centre) x0 = y0 = x1 = y1 = 0;
    auto take = [&](double degrees) {
        double a = degrees * M_PI / 180.0;
        double x = radius * std::cos(a), y = radius * std::sin(a);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    };
    take(start);
    take(start + sweep);
    for (LONG axis = (start / 90 + 1) * 90; axis < start + sweep; axis += 90)
        take(axis);
    return {pie.center_x + static_cast<LONG>(std::floor(x0)) - margin,
            pie.center_y + static_cast<LONG>(std::floor(y0)) - margin,
            pie.center_x + static_cast<LONG>(std::ceil(x1)) + margin + 1,
            pie.center_y + static_cast<LONG>(std::ceil(y1)) + margin + 1};
}

// Paints the slices and the edges between them; with `kept` their regions are kept, with `box`
// only the slices that reach into it are painted and their regions go at once.
static void paint_slices(SliceSpec shape, const SliceAngles* angles, LONG count, KeptRegions* kept,
                         const RECTL* box)
{
    for (LONG i = 0; i < count; i++) {
        // Smooth edges reach a pixel beyond the slice.
        if (box && !boxes_meet(*box, arc_box(shape, shape.radius, angles[i].start, angles[i].sweep,
                                             true, 2)))
            continue;
        shape.color = entry_colour(i / 2);
        shape.pattern = i % 2 == 0 ? PATSYM_SOLID : PATSYM_DIAG1;
        shape.start_angle = angles[i].start;
        shape.sweep_angle = angles[i].sweep;
        if (kept) {
            paint_slice(shape, *kept);
            continue;
        }
        HRGN region = 0;
        pslice(&region, shape);
        if (region) GpiDestroyRegion(shape.ps, region);
    }
    draw_edges(shape, angles, count, box);
}

LONG pie_angles(LONG n, const DirEntry* sorted, uint64_t total, SliceAngles* out)
{
    double scale = 360.0 / static_cast<double>(total);
    LONG start = 0;
    LONG count = 0;
    // Every slice before 360 is reached takes at least a degree, so `out` never fills up.
    for (LONG k = 0; k < n && count + 2 <= MAX_PIE_SLICES; k++) {
        // From here every slice has a sweep of 0 and no place in the region list.
        if (start >= 360 && count >= MAX_SLICE_REGIONS) break;
        const DirEntry& e = sorted[k];
        // Sparse and compressed files hold more bytes than the disk gives them: the solid
        // slice shows no more than the allocation, so slices, legend and sort agree.
        uint64_t solid = std::min(e.tree_bytes, e.tree_alloc);
        LONG end = std::min<LONG>(start + slice_degrees(solid, scale), 360);
        out[count++] = {start, end - start};
        start = end;
        uint64_t slack = e.tree_alloc - solid;
        end = std::min<LONG>(start + slice_degrees(slack, scale), 360);
        if (k == n - 1) end = 360;
        out[count++] = {start, end - start};
        start = end;
    }
    return count;
}

LONG sorted_places(LONG n, LONG keep)
{
    // pie_angles never looks past the entries of MAX_PIE_SLICES slices.
    return keep < 0 ? n : std::min<LONG>(n, std::max<LONG>(keep, MAX_PIE_SLICES / 2));
}

void draw_slices(LONG n, DirEntry* entries, SliceSpec shape, LONG keep)
{
    uint64_t total = entries[0].tree_alloc;
    KeptRegions kept{{}, 0};
    if (total != 0) {
        set_own_files_entry(entries);
        sort_biggest_entries(n, entries, sorted_places(n, keep));
        SliceAngles angles[MAX_PIE_SLICES];
        LONG count = pie_angles(n, entries, total, angles);
        paint_slices(shape, angles, count, &kept, nullptr);
    }
    publish_regions(shape.ps, kept, n, entries);
}

void repaint_slices(SliceSpec shape, const SliceAngles* angles, LONG count, const RECTL& box)
{
    paint_slices(shape, angles, count, nullptr, &box);
}

LONG hit_slice_path(HPS hps, LONG x, LONG y, std::string* path)
{
    POINTL point = {x, y};
    std::lock_guard<std::mutex> hold(slice_region_lock);
    for (LONG i = 0; i < slice_region_count && i < MAX_SLICE_REGIONS; i++) {
        if (!slice_regions[i]) continue;
        if (GpiPtInRegion(hps, slice_regions[i], &point) != PRGN_INSIDE) continue;
        LONG k = i / 2;
        if (path) *path = k < slice_path_count ? slice_paths[k] : std::string();
        return k;
    }
    return -1;
}

LONG hit_slice(HPS hps, LONG x, LONG y)
{
    return hit_slice_path(hps, x, y, nullptr);
}

void forget_slice_paths(void)
{
    std::lock_guard<std::mutex> hold(slice_region_lock);
    for (LONG k = 0; k < slice_path_count; k++)
        slice_paths[k].clear();
    slice_path_count = 0;
}
