// The entries of the last drawing, kept for the window thread.
#include "chart/shown.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex shown_lock;
std::string shown_dir;
std::unique_ptr<DirEntry[]> shown;  // as the drawing left them
std::vector<LONG> shown_order;      // legend place k: shown[shown_order[k]]
std::vector<RECTL> shown_lines;     // the legend lines of the first entries
RECTL shown_fold{};                 // the legend's last line, where the folded entries are
uint64_t shown_total_bytes = 0;
}  // namespace

void publish_shown(const std::string& dir, LONG lines, LONG n, DirEntry* entries,
                   std::vector<LONG> order, const RECTL* rects, const RECTL& fold, uint64_t total,
                   bool same_order)
{
    std::unique_ptr<DirEntry[]> fresh(entries);
    lines = std::max<LONG>(0, std::min(lines, n));
    std::vector<RECTL> line_rects(rects, rects + lines);
    std::lock_guard<std::mutex> hold(shown_lock);
    shown.swap(fresh);
    if (!same_order || shown_order.size() != static_cast<size_t>(n)) shown_order.swap(order);
    shown_dir = dir;
    shown_lines.swap(line_rects);
    shown_fold = fold;
    shown_total_bytes = total;
    // The arrays left over are freed when the hold has ended.
}

void forget_shown(void)
{
    std::unique_ptr<DirEntry[]> gone;
    std::lock_guard<std::mutex> hold(shown_lock);
    shown_dir.clear();
    gone.swap(shown);
    shown_order.clear();
    shown_lines.clear();
}

std::string shown_directory(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return shown_dir;
}

LONG shown_count(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return static_cast<LONG>(shown_lines.size());
}

LONG shown_total(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return static_cast<LONG>(shown_order.size());
}

// The path of legend place k; the caller holds shown_lock and k is in range.
static const std::string& path_at(LONG k)
{
    return shown[shown_order[k]].name;
}

bool shown_entry(LONG k, ShownEntry* out)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    if (k < 0 || k >= static_cast<LONG>(shown_order.size())) return false;
    const DirEntry& e = shown[shown_order[k]];
    uint64_t total = shown_total_bytes;
    *out = ShownEntry{e.name,
                      k < static_cast<LONG>(shown_lines.size()) ? shown_lines[k] : shown_fold,
                      e.tree_bytes,
                      e.tree_alloc,
                      e.own_files,
                      e.tree_files,
                      total ? 100.0 * static_cast<double>(e.tree_alloc) / total : 0.0,
                      {}};
    std::memcpy(out->change_text, e.change_text, sizeof out->change_text);
    return true;
}

LONG shown_index(const std::string& path, LONG hint)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    LONG n = static_cast<LONG>(shown_order.size());
    if (hint >= 0 && hint < n && path_at(hint) == path) return hint;
    for (LONG k = 0; k < n; k++)
        if (path_at(k) == path) return k;
    return -1;
}

LONG legend_hit(LONG x, LONG y)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    for (size_t k = 0; k < shown_lines.size(); k++) {
        const RECTL& r = shown_lines[k];
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop)
            return static_cast<LONG>(k);
    }
    return -1;
}
