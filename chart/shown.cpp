// The entries of the last drawing, kept for the window thread.
#include "chart/shown.h"

#include <mutex>

namespace {
std::mutex shown_lock;
std::string shown_dir;
std::vector<ShownEntry> shown;
}  // namespace

void publish_shown(const std::string& dir, LONG count, const DirEntry* sorted, const RECTL* lines,
                   uint64_t total)
{
    std::vector<ShownEntry> fresh(count > 0 ? count : 0);
    for (LONG k = 0; k < count; k++) {
        const DirEntry& e = sorted[k];
        fresh[k] = {e.name, lines[k], e.tree_bytes, e.tree_alloc, e.own_files, e.tree_files, 0.0};
        fresh[k].share = total ? 100.0 * static_cast<double>(e.tree_alloc) / total : 0.0;
    }
    std::lock_guard<std::mutex> hold(shown_lock);
    shown_dir = dir;
    shown.swap(fresh);
}

void forget_shown(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    shown_dir.clear();
    shown.clear();
}

std::string shown_directory(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return shown_dir;
}

LONG shown_count(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return static_cast<LONG>(shown.size());
}

bool shown_entry(LONG k, ShownEntry* out)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    if (k < 0 || k >= static_cast<LONG>(shown.size())) return false;
    *out = shown[k];
    return true;
}

LONG shown_index(const std::string& path)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    for (size_t k = 0; k < shown.size(); k++)
        if (shown[k].path == path) return static_cast<LONG>(k);
    return -1;
}

LONG legend_hit(LONG x, LONG y)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    for (size_t k = 0; k < shown.size(); k++) {
        const RECTL& r = shown[k].line;
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop)
            return static_cast<LONG>(k);
    }
    return -1;
}
