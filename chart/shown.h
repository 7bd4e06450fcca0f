// The entries of the last drawing in legend order, for the keyboard, legend clicks, the
// pointer's mark and its tool tip. written: torte (draw_chart); read: window thread; guard:
// the file's own lock, so a reader sees one drawing whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base.h"
#include "scan/scan.h"

struct ShownEntry {
    std::string path;  // full path; the shown directory's own for its own files
    RECTL line;        // its legend line, window coordinates (right and top excluded)
    uint64_t bytes;    // file bytes
    uint64_t alloc;    // allocated bytes
    uint64_t own_files;
    uint64_t tree_files;
    double share;  // percent of the directory's total
};

// Publishes the first `count` sorted entries of the chart of `dir` with their legend lines;
// total is the directory's allocated bytes.
void publish_shown(const std::string& dir, LONG count, const DirEntry* sorted, const RECTL* lines,
                   uint64_t total);
// Nothing is shown (no figures for the directory).
void forget_shown(void);
// The directory of the last drawing and how many entries it shows.
std::string shown_directory(void);
LONG shown_count(void);
// Entry k of the last drawing; false past its end.
bool shown_entry(LONG k, ShownEntry* out);
// The place of an entry's path in the last drawing, or -1.
LONG shown_index(const std::string& path);
// The entry whose legend line holds the point (window coordinates), or -1.
LONG legend_hit(LONG x, LONG y);
