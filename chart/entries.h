// Entries of a directory: their order, and their size and share texts.
#pragma once

#include <cstdint>

#include "platform/base.h"
#include "scan/scan.h"

// Makes entry 0 stand for the files that lie directly in the directory.
void set_own_files_entry(DirEntry* entries);
// Largest tree_alloc first. The partition steps fix the order of equal keys, so every caller
// that sorts a fresh extraction gets the same permutation.
void sort_entries(LONG lo, LONG hi, DirEntry* entries);
// An entry's sort key (its tree_alloc) and its index.
struct EntryKey {
    uint64_t key;
    LONG index;
};
// Sorts keys[0..n-1] as sort_entries sorts entries with those keys, equal keys included; only
// the places before `limit` are sure to hold their keys.
void sort_entry_keys(LONG n, EntryKey* keys, LONG limit = 0x7FFFFFFF);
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
// "24.12.2026 18:03", local time, into text of at least 32 bytes; false when the time has no
// date.
bool format_local_time(int64_t time, char* text);
// The same for the time of a scan; false also for time 0, which no scan has.
bool format_scan_date(int64_t time, char* text);
// Counts with the same key have the same size text.
uint64_t size_text_key(uint64_t bytes);
// Shares with the same key have the same share text.
uint64_t share_text_key(LONG index, uint64_t part, uint64_t total);
// The share text of entry `index` of a directory whose total is `total` (Prozent on).
char* format_share_text(LONG index, uint64_t part, uint64_t total, char* text);
