// The entries of the last drawing, kept for the window thread.
#include "chart/shown.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex shown_lock;
std::string shown_dir;
std::vector<ShownEntry> shown;  // every entry in legend order
LONG shown_lines = 0;
RECTL shown_fold{};  // the legend's last line, where the folded entries are
}  // namespace

static ShownEntry shown_entry_of(DirEntry& e, const RECTL& line, uint64_t total, bool move)
{
    ShownEntry out{move ? std::move(e.name) : e.name,
                   line,
                   e.tree_bytes,
                   e.tree_alloc,
                   e.own_files,
                   e.tree_files,
                   total ? 100.0 * static_cast<double>(e.tree_alloc) / total : 0.0,
                   {}};
    std::memcpy(out.change_text, e.change_text, sizeof out.change_text);
    return out;
}

void publish_shown(const std::string& dir, LONG lines, LONG n, DirEntry* sorted, const RECTL* rects,
                   const RECTL& fold, uint64_t total, bool same_order)
{
    lines = std::max<LONG>(0, std::min(lines, n));
    if (same_order) {
        std::lock_guard<std::mutex> hold(shown_lock);
        if (shown.size() == static_cast<size_t>(n)) {
            for (LONG k = 0; k < lines; k++)
                shown[k].line = rects[k];
            shown_lines = lines;
            shown_fold = fold;
            return;
        }
    }
    std::vector<ShownEntry> fresh;
    fresh.reserve(n > 0 ? n : 0);
    for (LONG k = 0; k < n; k++)
        fresh.push_back(shown_entry_of(sorted[k], k < lines ? rects[k] : fold, total, k >= lines));
    std::lock_guard<std::mutex> hold(shown_lock);
    shown_dir = dir;
    shown.swap(fresh);
    shown_lines = lines;
    shown_fold = fold;
}

void forget_shown(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    shown_dir.clear();
    shown.clear();
    shown_lines = 0;
}

std::string shown_directory(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return shown_dir;
}

LONG shown_count(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return shown_lines;
}

LONG shown_total(void)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    return static_cast<LONG>(shown.size());
}

bool shown_entry(LONG k, ShownEntry* out)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    if (k < 0 || k >= static_cast<LONG>(shown.size())) return false;
    *out = shown[k];
    if (k >= shown_lines) out->line = shown_fold;
    return true;
}

LONG shown_index(const std::string& path, LONG hint)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    if (hint >= 0 && hint < static_cast<LONG>(shown.size()) && shown[hint].path == path)
        return hint;
    for (size_t k = 0; k < shown.size(); k++)
        if (shown[k].path == path) return static_cast<LONG>(k);
    return -1;
}

LONG legend_hit(LONG x, LONG y)
{
    std::lock_guard<std::mutex> hold(shown_lock);
    for (LONG k = 0; k < shown_lines; k++) {
        const RECTL& r = shown[k].line;
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return k;
    }
    return -1;
}
