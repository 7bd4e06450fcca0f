// The entries of the last drawing in legend order, for the keyboard, legend clicks, the
// pointer's mark and its tool tip: those with a legend line first, then the ones folded into
// the legend's last line. written: torte (draw_chart); read: window thread and torte; guard:
// the file's own lock, so a reader sees one drawing whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base.h"
#include "scan/scan.h"

struct ShownEntry {
    std::string path;  // full path; the shown directory's own for its own files
    RECTL line;        // its legend line, or the legend's last line for a folded entry
    uint64_t bytes;    // file bytes
    uint64_t alloc;    // allocated bytes
    uint64_t own_files;
    uint64_t tree_files;
    double share;          // percent of the directory's total
    char change_text[16];  // the change since the baseline, "" without one
};

// Publishes the chart of `dir` and takes over its n entries (an array made with new[]), which
// stay until the next publication or forget_shown (both on the drawing thread, which may go on
// reading them meanwhile): entry k in legend order is entries[order[k]]; the first `lines` have
// their legend lines in `rects`, the others are folded into the line `fold`; total is the
// directory's allocated bytes. With `same_order` the entries are those of the last publication
// at the same places, and its order is kept (order is not read then).
void publish_shown(const std::string& dir, LONG lines, LONG n, DirEntry* entries,
                   std::vector<LONG> order, const RECTL* rects, const RECTL& fold, uint64_t total,
                   bool same_order);
// Nothing is shown (no figures for the directory).
void forget_shown(void);
// The directory of the last drawing, how many entries have a legend line, and how many
// entries it has in all.
std::string shown_directory(void);
LONG shown_count(void);
LONG shown_total(void);
// Entry k of the last drawing in legend order (folded ones too); false past its end.
bool shown_entry(LONG k, ShownEntry* out);
// The place of an entry's path in the last drawing, or -1; `hint` is where it was seen last
// and is looked at first.
LONG shown_index(const std::string& path, LONG hint = -1);
// The entry whose legend line holds the point (window coordinates), or -1.
LONG legend_hit(LONG x, LONG y);
