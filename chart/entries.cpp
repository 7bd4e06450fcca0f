// Chart entries: the own-files entry, the descending sort, size and share texts.
#include <bit>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "chart/entries.h"
#include "shell/parts.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "platform/dos.h"

void set_own_files_entry(DirEntry* entries)
{
    entries[0].tree_alloc = entries[0].own_alloc;
    entries[0].tree_bytes = entries[0].own_bytes;
}

// Parts of this many keys are sorted on threads of their own, down to this many levels (up to
// eight parts at once): a directory of a million entries is listed, reported or walked in
// order in a fraction of the time.
const LONG kPartOnThread = 1 << 16;
const int kThreadLevels = 3;

static void partition_sort(LONG lo, LONG hi, EntryKey* k, LONG limit, int levels);

namespace {
// The two parts a partition left, sorted at the same time.
struct SortHalves {
    LONG lo[2], hi[2];
    EntryKey* keys;
    LONG limit;
    int levels;
};
}  // namespace

static void sort_half(void* arg, int half)
{
    const SortHalves* h = static_cast<const SortHalves*>(arg);
    partition_sort(h->lo[half], h->hi[half], h->keys, h->limit, h->levels);
}

// The partition steps on keys alone: they decide every exchange, so the permutation is the
// one the steps give on whole records. The two parts left by a partition are disjoint, so
// sorting the smaller one first and looping on the larger one gives the same permutation
// with a stack of at most log2(n) frames, and so does sorting two big parts at the same time.
// A part that lies wholly at or after `limit` may be left unsorted without changing any place
// before it.
static void partition_sort(LONG lo, LONG hi, EntryKey* k, LONG limit, int levels)
{
    while (lo < hi && lo < limit) {
        LONG i = lo;
        LONG j = hi;
        uint64_t pivot = k[lo + (hi - lo) / 2].key;
        do {
            while (k[i].key > pivot)
                i++;
            while (k[j].key < pivot)
                j--;
            if (i <= j) {
                std::swap(k[i], k[j]);
                i++;
                j--;
            }
        } while (i <= j);
        if (levels > 0 && j - lo >= kPartOnThread && hi - i >= kPartOnThread && i < limit) {
            SortHalves halves{{lo, i}, {j, hi}, k, limit, levels - 1};
            run_in_parts(2, sort_half, &halves);
            return;
        }
        if (j - lo < hi - i) {
            if (lo < j) partition_sort(lo, j, k, limit, levels);
            lo = i;
        } else {
            if (i < hi) partition_sort(i, hi, k, limit, levels);
            hi = j;
        }
    }
}

// Moves every record to its place: position p takes the record that was at from[p].index.
static void apply_order(DirEntry* items, LONG lo, const std::vector<EntryKey>& from)
{
    LONG n = static_cast<LONG>(from.size());
    std::vector<bool> placed(n, false);
    for (LONG start = 0; start < n; start++) {
        if (placed[start] || from[start].index == lo + start) continue;
        DirEntry held = std::move(items[lo + start]);
        LONG at = start;
        for (;;) {
            placed[at] = true;
            LONG next = from[at].index - lo;
            if (next == start) {
                items[lo + at] = std::move(held);
                break;
            }
            items[lo + at] = std::move(items[lo + next]);
            at = next;
        }
    }
}

static std::vector<EntryKey> sorted_order(LONG lo, LONG hi, const DirEntry* entries,
                                          LONG limit = 0x7FFFFFFF)
{
    std::vector<EntryKey> order(hi - lo + 1);
    for (LONG i = lo; i <= hi; i++)
        order[i - lo] = {entries[i].tree_alloc, i};
    partition_sort(0, hi - lo, order.data(), limit, kThreadLevels);
    return order;
}

void sort_entry_keys(LONG n, EntryKey* keys, LONG limit)
{
    if (n > 1) partition_sort(0, n - 1, keys, limit, kThreadLevels);
}

void entry_order(LONG n, const DirEntry* entries, LONG* order)
{
    if (n <= 0) return;
    std::vector<EntryKey> sorted = sorted_order(0, n - 1, entries);
    for (LONG i = 0; i < n; i++)
        order[i] = sorted[i].index;
}

// Records are large; the keys are sorted first and every record is moved once.
void sort_entries(LONG lo, LONG hi, DirEntry* entries)
{
    if (hi <= lo) return;
    apply_order(entries, lo, sorted_order(lo, hi, entries));
}

void sort_biggest_entries(LONG n, DirEntry* entries, LONG keep)
{
    if (keep >= n) {
        sort_entries(0, n - 1, entries);
        return;
    }
    std::vector<EntryKey> order = sorted_order(0, n - 1, entries, keep);
    // Where each record is now, and which record each position holds.
    std::vector<LONG> position(n), record(n);
    for (LONG i = 0; i < n; i++)
        position[i] = record[i] = i;
    for (LONG p = 0; p < keep; p++) {
        LONG wanted = order[p].index;
        LONG at = position[wanted];
        if (at == p) continue;
        std::swap(entries[p], entries[at]);
        LONG displaced = record[p];
        record[at] = displaced;
        position[displaced] = at;
        record[p] = wanted;
        position[wanted] = p;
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

static const uint64_t GiB4 = uint64_t(4) << 30;
static const uint64_t TiB4 = uint64_t(4) << 40;

static uint32_t size_unit(uint64_t bytes)
{
    return bytes >= TiB4 ? 4 : bytes >= GiB4 ? 3 : bytes > 1048576 ? 2 : bytes > 1024 ? 1 : 0;
}

uint64_t size_text_key(uint64_t bytes)
{
    return uint64_t(size_unit(bytes)) << 32 | std::bit_cast<uint32_t>(cut_to_float(bytes));
}

char* format_size_text(uint64_t bytes, char* text)
{
    // The unit is the one size_text_key holds, so equal keys give equal texts.
    float v = cut_to_float(bytes);
    switch (size_unit(bytes)) {
        case 4:
            snprintf(text, 16, " %4.1fTB", v / 1024.0f / 1024.0f / 1024.0f / 1024.0f);
            break;
        case 3:
            snprintf(text, 16, " %4.1fGB", v / 1024.0f / 1024.0f / 1024.0f);
            break;
        case 2:
            snprintf(text, 16, " %4.1fMB", v / 1024.0f / 1024.0f);
            break;
        case 1:
            snprintf(text, 16, " %4.0fKB", v / 1024.0f);
            break;
        default:
            snprintf(text, 16, " %4.0fB", v);
            break;
    }
    return text;
}

// The fixed " 0%" gets a key no share can have (a negative NaN).
uint64_t share_text_key(LONG index, uint64_t part, uint64_t total)
{
    bool fixed = total == 0 || (index != 0 && part == 0);
    double share = static_cast<double>(part) * (100.0 / static_cast<double>(total));
    return fixed ? ~uint64_t(0) : std::bit_cast<uint64_t>(share);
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

char* format_change_text(bool was_there, uint64_t before, bool now_there, uint64_t now, char* text)
{
    text[0] = 0;
    if (!now_there || !was_there) {
        if (now_there != was_there)
            snprintf(text, 16, " %.14s", karu3_text(now_there ? IDS_NEW : IDS_GONE));
        return text;
    }
    if (now == before) return text;
    char size[16];
    format_size_text(now > before ? now - before : before - now, size);
    const char* digits = size;
    while (*digits == ' ')
        digits++;
    snprintf(text, 16, " %c%.13s", now > before ? '+' : '-', digits);
    return text;
}

bool format_local_time(int64_t time, char* text)
{
    DATETIME dt;
    if (DosTimeToDateTime(time, DT_LOCAL, &dt) != NO_ERROR) return false;
    std::snprintf(text, 32, "%02u.%02u.%04u %02u:%02u", dt.day, dt.month, dt.year, dt.hours,
                  dt.minutes);
    return true;
}

bool format_scan_date(int64_t time, char* text)
{
    return time && format_local_time(time, text);
}
