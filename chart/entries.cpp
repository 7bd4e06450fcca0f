// Chart entries: the own-files entry, the descending sort, size and share texts and widths.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "chart/zeichnen.h"
#include "platform/gpi.h"
#include "shell/globals.h"

void set_own_files_entry(DirEntry* entries)
{
    entries[0].tree_alloc = entries[0].own_alloc;
    entries[0].tree_bytes = entries[0].own_bytes;
}

static void swap_entries(DirEntry* entries, std::string* along, LONG i, LONG j)
{
    if (i == j) return;
    std::swap(entries[i], entries[j]);
    if (along) std::swap(along[i], along[j]);
}

// The two parts left by a partition are disjoint, so sorting the smaller one first and looping
// on the larger one gives the same permutation with a stack of at most log2(n) frames.
void sort_entries(LONG lo, LONG hi, DirEntry* entries, std::string* along)
{
    while (lo < hi) {
        LONG i = lo;
        LONG j = hi;
        uint64_t pivot = entries[lo + (hi - lo) / 2].tree_alloc;
        do {
            while (entries[i].tree_alloc > pivot)
                i++;
            while (entries[j].tree_alloc < pivot)
                j--;
            if (i <= j) {
                swap_entries(entries, along, i, j);
                i++;
                j--;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j) sort_entries(lo, j, entries, along);
            lo = i;
        } else {
            if (i < hi) sort_entries(i, hi, entries, along);
            hi = j;
        }
    }
}

// A count as a float made from its 24 most significant bits; the lower bits are dropped, not
// rounded, so 16829645 bytes read 16.0MB.
static float cut_to_float(uint64_t v)
{
    int bits = 64 - std::countl_zero(v);
    if (bits > 24) v &= ~((uint64_t(1) << (bits - 24)) - 1);
    return static_cast<float>(v);
}

char* format_size_text(uint64_t bytes, char* text)
{
    const uint64_t GiB4 = uint64_t(4) << 30;
    const uint64_t TiB4 = uint64_t(4) << 40;
    float v = cut_to_float(bytes);
    if (bytes >= TiB4)
        snprintf(text, 16, " %4.1fTB", v / 1024.0f / 1024.0f / 1024.0f / 1024.0f);
    else if (bytes >= GiB4)
        snprintf(text, 16, " %4.1fGB", v / 1024.0f / 1024.0f / 1024.0f);
    else if (bytes > 1048576)
        snprintf(text, 16, " %4.1fMB", v / 1024.0f / 1024.0f);
    else if (bytes > 1024)
        snprintf(text, 16, " %4.0fKB", v / 1024.0f);
    else
        snprintf(text, 16, " %4.0fB", v);
    return text;
}

// Entry 0 of a directory with a total gets a computed share even when it is zero ("  0%");
// an empty directory and an empty subdirectory read " 0%".
char* format_share_text(LONG index, uint64_t part, uint64_t total, char* text)
{
    if (total == 0 || (index != 0 && part == 0))
        snprintf(text, 16, " 0%%");
    else
        snprintf(text, 16, " %2.0f%%", static_cast<double>(part) * (100.0 / total));
    return text;
}

// Widths of the texts of one drawing. Size and share texts repeat a lot in big directories,
// so each distinct text is measured once.
struct WidthCache {
    HPS ps;
    std::unordered_map<std::string, LONG> known;
};

// The width of a text in the current font: where a following text would start. An empty text
// measures 0.
static LONG text_width(HPS ps, const char* text, size_t len)
{
    if (len == 0) return 0;
    POINTL box[TXTBOX_COUNT];
    if (!GpiQueryTextBox(ps, static_cast<LONG>(len), text, TXTBOX_COUNT, box)) return 0;
    return box[TXTBOX_CONCAT].x;
}

static LONG cached_width(WidthCache& cache, const char* text)
{
    auto [it, fresh] = cache.known.try_emplace(text, 0);
    if (fresh) it->second = text_width(cache.ps, text, strlen(text));
    return it->second;
}

LONG measure_entry_texts(HPS ps, LONG n, DirEntry* entries, LONG* max_name_width,
                         LONG* max_size_width, LONG* max_percent_width)
{
    uint64_t total = entries[0].tree_alloc;
    bool shares = WindowSettings.Prozent.load() != 0;
    WidthCache cache{ps, {}};
    LONG wN = 0;
    LONG wS = 0;
    LONG wP = 0;
    for (LONG i = 0; i < n; i++) {
        DirEntry& e = entries[i];
        uint64_t part = i == 0 ? e.own_alloc : e.tree_alloc;
        e.name_width = text_width(ps, e.name.data(), e.name.size());
        e.size_width = cached_width(cache, format_size_text(part, e.size_text));
        if (shares)
            e.percent_width =
                cached_width(cache, format_share_text(i, part, total, e.percent_text));
        else {
            e.percent_text[0] = '\0';
            e.percent_width = 0;
        }
        wN = std::max(wN, e.name_width);
        wS = std::max(wS, e.size_width);
        wP = std::max(wP, e.percent_width);
    }
    *max_name_width = wN;
    *max_size_width = wS;
    *max_percent_width = wP;
    return n;
}
