// The pie's slices and the hit regions they leave.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/base.h"
#include "scan/scan.h"

struct SliceSpec {
    HPS ps;
    LONG center_x;
    LONG center_y;
    LONG radius;       // at most 255
    ULONG color;       // 0x00RRGGBB
    LONG pattern;      // PATSYM_SOLID or PATSYM_DIAG1
    LONG start_angle;  // whole degrees counter-clockwise from three o'clock
    LONG sweep_angle;
};

#define MAX_SLICE_REGIONS 64

// The regions of the last drawing, two per sorted entry (position 0 where a region could not
// be made, so position / 2 stays the entry), and the full paths of the entries they belong to.
// written: torte (draw_slices); read: window thread (hit_slice); guard: slice_region_lock.
extern std::mutex slice_region_lock;
extern HRGN slice_regions[MAX_SLICE_REGIONS];
extern LONG slice_region_count;

// Start and sweep of one slice, whole degrees.
struct SliceAngles {
    LONG start;
    LONG sweep;
};
// Every slice that a drawing paints: each entry's solid slice, then its hatched one, each at
// least 1 degree until 360 is reached; sweep-0 slices only while they get a region.
#define MAX_PIE_SLICES (360 + MAX_SLICE_REGIONS)
// The slices of n sorted entries whose total is `total` (not 0); returns how many.
LONG pie_angles(LONG n, const DirEntry* sorted, uint64_t total, SliceAngles* out);
// Paints the slices of n entries (sorting them when the total is not 0) and keeps their regions
// with the names (full paths) of their entries. With `keep` (0 or more) only the first `keep`
// sorted positions need to hold their entries; the slices are the same.
void draw_slices(LONG n, DirEntry* entries, SliceSpec shape, LONG keep = -1);
// How many of the n entries draw_slices leaves in their sorted places for `keep`.
LONG sorted_places(LONG n, LONG keep);
// The box (right and top excluded) of the arc of `radius` around the pie's centre from `start`
// over `sweep` degrees, with the centre when `centre`, `margin` pixels wider on each side.
RECTL arc_box(const SliceSpec& pie, double radius, LONG start, LONG sweep, bool centre,
              LONG margin);
// Paints again, as draw_slices did, the slices of `angles` that reach into box (with the clip
// set to it), keeping no region.
void repaint_slices(SliceSpec shape, const SliceAngles* angles, LONG count, const RECTL& box);
// Paints one slice and hands back its region, or 0 when none could be made.
void pslice(HRGN* region_out, SliceSpec shape);
// The sorted entry whose slice holds the point (window coordinates), or -1.
LONG hit_slice(HPS hps, LONG x, LONG y);
// As hit_slice, and the full path of that entry in the drawing that made the regions ("" when
// that drawing kept none); both are read under one hold of the guard.
LONG hit_slice_path(HPS hps, LONG x, LONG y, std::string* path);
// The regions stay, but no entry belongs to them any more (a drawing without figures).
void forget_slice_paths(void);
