// The pie chart: entry order and texts, slices and their hit regions, drawing threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/base.h"
#include "scan/scan.h"

// ---- Entries ------------------------------------------------------------------------------

// Makes entry 0 stand for the files that lie directly in the directory.
void set_own_files_entry(DirEntry* entries);
// Largest tree_alloc first. The partition steps fix the order of equal keys, so every caller
// that sorts a fresh extraction gets the same permutation.
void sort_entries(LONG lo, LONG hi, DirEntry* entries);
// The order sort_entries over 0..n-1 gives, without moving the entries: order[k] is the index
// of the entry that comes k-th.
void entry_order(LONG n, const DirEntry* entries, LONG* order);
// As sort_entries over 0..n-1, but only positions 0..keep-1 receive their records; the
// others are left in no particular order. For callers that use only the biggest entries.
void sort_biggest_entries(LONG n, DirEntry* entries, LONG keep);
// " %4.0fB", " %4.0fKB", " %4.1fMB", " %4.1fGB" or " %4.1fTB"; text holds at least 16 bytes.
char* format_size_text(uint64_t bytes, char* text);
// The change of an entry since the baseline: "+1.2GB", "-340.0MB" (the size texts without
// their blank), "neu", "weg", or "" when it is the same. text holds at least 16 bytes.
char* format_change_text(bool was_there, uint64_t before, bool now_there, uint64_t now, char* text);
// "24.12.2026 18:03", local time, into text of at least 32 bytes; false for time 0.
bool format_scan_date(int64_t time, char* text);
// Counts with the same key have the same size text.
uint64_t size_text_key(uint64_t bytes);
// The share text of entry `index` of a directory whose total is `total` (Prozent on).
char* format_share_text(LONG index, uint64_t part, uint64_t total, char* text);
// Fills the size and share texts and the three widths of every entry; returns n. In a
// directory of more than MEASURED_NAMES entries only the names that can be the widest are
// measured; the others get a width estimated from the widths of their characters.
#define MEASURED_NAMES 128
LONG measure_entry_texts(HPS ps, LONG n, DirEntry* entries, LONG* max_name_width,
                         LONG* max_size_width, LONG* max_percent_width);
// As measure_entry_texts for entries that still hold their full paths: the names are measured
// in the form display_name gives them, which is built only for the names measured.
LONG measure_chart_texts(HPS ps, LONG n, DirEntry* entries, ULONG max_len, LONG* max_name_width,
                         LONG* max_size_width, LONG* max_percent_width);

// Measures every entry's change_text into its change_width; returns the widest.
LONG measure_change_texts(HPS ps, LONG n, DirEntry* entries);
// With a baseline chosen: appends a zero entry for each subdirectory of the shown directory that
// only the baseline has and fills every entry's change_text; with `growth` the entries then
// keep only what grew, sized by how much (entry 0 holding the sum). Without a baseline every
// change_text is empty. *entries may be replaced; returns the new count.
LONG compare_entries(LONG n, DirEntry** entries, bool growth);
// True when the path is a subdirectory that only the baseline has, so there is nothing to open.
bool only_in_baseline(const std::string& path);

// The name as it fits into max_width pixels: cut at a character boundary with "..." when
// it is wider.
std::string fit_name(HPS ps, const std::string& name, LONG max_width);

// ---- Slices and hit regions ---------------------------------------------------------------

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

// ---- Chart and legend ---------------------------------------------------------------------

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
// Fills *array with new entries of the last scan's file types (free it with delete[]), the
// first holding the drive's total as a directory's first entry does; 0 and none without types.
LONG type_entries(DirEntry** array);

// ---- Drawing threads ----------------------------------------------------------------------

// Redraws the chart whenever sem_torte is posted; ends with the program.
void torte(void* args);
// Paints the progress bar whenever sem_pfad_gefunden is posted.
void pfad_gefunden(void* args);
// The progress bar's rectangle for a client whose right edge is `right`.
RECTL progress_bar_rect(LONG right, USHORT percent, LONG bar_height);
