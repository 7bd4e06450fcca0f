// Chart entries: size and share texts, the sort's permutation, the own-files entry, widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chart/entries.h"
#include "chart/widths.h"
#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "tests/unit/chart/chart_app.h"

// Checks the texts, sort orders and column widths of chart entries against fixed strings and plain
// calculations written out here. Sort tests name entries after their starting place, so a list of
// names shows the whole permutation, ties included. A reference partition supplies the order the
// sorts must match, because equal keys do not keep their first order. Width tests share a fixture
// with a memory surface and a font, and compare measured widths with character positions.
static std::vector<DirEntry> entries_with_keys(const std::vector<uint64_t>& keys)
{
    std::vector<DirEntry> out(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        out[i].name = std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i);
        out[i].tree_alloc = keys[i];
    }
    return out;
}

static std::vector<std::string> names_of(const std::vector<DirEntry>& entries)
{
    std::vector<std::string> out;
    for (const DirEntry& e : entries)
        out.push_back(e.name);
    return out;
}

TEST(FormatSizeText, UnitsCutsAndRounding)
{
    // The unit changes just above 1024B and 1024KB, where the limit itself still takes the smaller
    // unit, but exactly at 4294967296 for GB and at 4<<40 for TB. The rows therefore come in pairs
    // one byte apart. The last row divides to just under 16777216 and must read 16777215.0, so
    // whole terabytes are not rounded up.
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "    0B"},
        {1024, " 1024B"},
        {1025, "    1KB"},
        {1048576, " 1024KB"},
        {1048577, "  1.0MB"},
        {123456789, " 117.7MB"},
        // The count loses its lowest bit before the division: 16.05 would round up.
        {16829645, " 16.0MB"},
        {4294967295ull, " 4096.0MB"},
        {4294967296ull, "  4.0GB"},
        {(uint64_t(4) << 40) - 1, " 4096.0GB"},
        {uint64_t(4) << 40, "  4.0TB"},
        {uint64_t(1536) << 40, " 1536.0TB"},
        {UINT64_MAX, " 16777215.0TB"},
    };
    for (const Case& c : cases) {
        char text[16];
        EXPECT_STREQ(format_size_text(c.bytes, text), c.text) << c.bytes;
    }
}

TEST(FormatShareText, ComputedZeroOnlyForEntryZeroWithATotal)
{
    // Leading spaces tell two kinds of zero apart: part 0 of 200 at index 0 is computed and padded
    // to two spaces, while a total of 0, or a zero part at index 1, gives the fixed text with one.
    // Thirds show rounding to the nearest percent, 33 and 67, and the last row would lose its
    // figures in 32 bits.
    struct Case {
        LONG index;
        uint64_t part;
        uint64_t total;
        const char* text;
    } cases[] = {
        {0, 50, 200, " 25%"},
        {0, 0, 200, "  0%"},
        {0, 0, 0, " 0%"},
        {1, 0, 200, " 0%"},
        {1, 5, 0, " 0%"},
        {2, 200, 200, " 100%"},
        {3, 1, 3, " 33%"},
        {3, 2, 3, " 67%"},
        {1, uint64_t(3) << 40, uint64_t(4) << 40, " 75%"},
    };
    for (const Case& c : cases) {
        char text[16];
        EXPECT_STREQ(format_share_text(c.index, c.part, c.total, text), c.text)
            << c.index << " " << c.part << "/" << c.total;
    }
}

TEST(SortEntries, LargestFirstAndTheOrderOfEqualKeys)
{
    // Equal keys trade places in a way the partition steps below decide. For 5, 9, 9, 1 the pivot
    // is the 9 of B1: the left scan stops at A0, the right one at C2, and exchanging them gives
    // C2, B1, A0, D3. Three zeros swap their ends in the same way.
    struct Case {
        std::vector<uint64_t> keys;
        std::vector<std::string> order;
    } cases[] = {
        {{5, 9, 9, 1}, {"C2", "B1", "A0", "D3"}},
        {{0, 0, 0}, {"C2", "B1", "A0"}},
        {{7}, {"A0"}},
        {{1, 2, 3, 4, 5}, {"E4", "D3", "C2", "B1", "A0"}},
    };
    for (const Case& c : cases) {
        std::vector<DirEntry> entries = entries_with_keys(c.keys);
        sort_entries(0, static_cast<LONG>(entries.size()) - 1, entries.data());
        EXPECT_EQ(names_of(entries), c.order);
    }
}

// The partition steps as written down, recursing into the left part first; key(i) reads a
// place's key and swap(i, j) exchanges two places.
template <class Key, class Swap>
static void reference_partition(LONG lo, LONG hi, const Key& key, const Swap& swap)
{
    LONG i = lo, j = hi;
    // Held as a value, because the exchanges may move the entry it was read from.
    uint64_t pivot = key((lo + hi) / 2);
    do {
        // Both comparisons are strict, so a scan stops at a key equal to the pivot. This keeps the
        // scans inside the range without a bounds check, and it is also why equal keys get
        // exchanged.
        while (key(i) > pivot)
            i++;
        while (key(j) < pivot)
            j--;
        // Also taken when i == j: the place is swapped with itself and both indexes step past it,
        // without which the loop would not end.
        if (i <= j) swap(i++, j--);
    } while (i <= j);
    // A place left between j and i already holds a key equal to the pivot and is final, so the
    // parts do not overlap. For 5, 9, 9, 1 the loop ends with j = 0 and i = 2, and only places 2
    // and 3 are partitioned again.
    if (lo < j) reference_partition(lo, j, key, swap);
    if (i < hi) reference_partition(i, hi, key, swap);
}

// Exchanges only name and key, while the other fields stay at their place, so the result serves to
// compare names, not texts or counts.
static void reference_sort(LONG lo, LONG hi, std::vector<DirEntry>& e)
{
    reference_partition(
        lo, hi, [&](LONG i) { return e[i].tree_alloc; },
        [&](LONG i, LONG j) {
            std::swap(e[i].name, e[j].name);
            std::swap(e[i].tree_alloc, e[j].tree_alloc);
        });
}

TEST(SortEntries, SamePermutationAsThePartitionStepsWithWholeRecords)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; round++) {
        std::vector<uint64_t> keys(1 + random() % 300);
        // The low 32 bits of these keys are all zero, so a comparison cut to 32 bits would take
        // them all for equal.
        for (uint64_t& k : keys)
            k = random() % 8 * (uint64_t(1) << 33);  // many ties, 64-bit
        std::vector<DirEntry> entries = entries_with_keys(keys);
        for (DirEntry& e : entries) {
            // Two more fields are derived from the name, so a field left behind by an exchange no
            // longer fits its entry afterwards.
            snprintf(e.size_text, sizeof e.size_text, "%s", e.name.c_str());
            e.tree_files = std::hash<std::string>()(e.name);
        }
        std::vector<DirEntry> expected = entries;
        reference_sort(0, static_cast<LONG>(expected.size()) - 1, expected);
        sort_entries(0, static_cast<LONG>(entries.size()) - 1, entries.data());
        ASSERT_EQ(names_of(entries), names_of(expected)) << "round " << round;
        for (const DirEntry& e : entries) {
            ASSERT_STREQ(e.size_text, e.name.c_str()) << "whole records are exchanged";
            ASSERT_EQ(e.tree_files, std::hash<std::string>()(e.name));
        }
    }
}

// Big enough that parts are sorted on threads of their own, with long runs of equal keys;
// with a limit only the first places count.
TEST(SortEntryKeys, AMillionKeysTakeThePlacesThePartitionStepsGive)
{
    std::mt19937 random(13);
    // About a thousand entries share a key in the first row and about 140000 in the second. Their
    // limit lies above the count, so all places are compared; the last row compares 212.
    struct Case {
        LONG n;
        uint64_t distinct;
        LONG limit;
    } cases[] = {{1000000, 977, 0x7FFFFFFF}, {700000, 5, 0x7FFFFFFF}, {1000000, 1u << 30, 212}};
    for (const Case& c : cases) {
        std::vector<EntryKey> keys(c.n);
        for (LONG i = 0; i < c.n; i++)
            keys[i] = {random() % c.distinct * 512, i};
        std::vector<EntryKey> expected = keys;
        reference_partition(
            0, c.n - 1, [&](LONG i) { return expected[i].key; },
            [&](LONG i, LONG j) { std::swap(expected[i], expected[j]); });
        sort_entry_keys(c.n, keys.data(), c.limit);
        LONG sure = std::min(c.n, c.limit);
        for (LONG k = 0; k < sure; k++)
            ASSERT_EQ(keys[k].index, expected[k].index) << c.n << " place " << k;
    }
}

TEST(SortBiggestEntries, TheFirstPlacesAndTheOrderAsTheFullSortGivesThem)
{
    std::mt19937 random(11);
    for (int round = 0; round < 40; round++) {
        std::vector<uint64_t> keys(1 + random() % 400);
        for (uint64_t& k : keys)
            k = random() % 6;
        std::vector<DirEntry> full = entries_with_keys(keys);
        std::vector<DirEntry> part = full;
        LONG n = static_cast<LONG>(keys.size());
        std::vector<LONG> order(n);
        // Has to run before full is sorted, because order holds places in the unsorted list and
        // the names are looked up there.
        entry_order(n, full.data(), order.data());
        std::vector<std::string> ordered;
        for (LONG k : order)
            ordered.push_back(full[k].name);
        // Ranges from 0 to n + 1, so keeping nothing and asking for more than there is can both
        // come up.
        LONG keep = static_cast<LONG>(random() % (n + 2));
        sort_entries(0, n - 1, full.data());
        for (DirEntry& e : part)
            snprintf(e.size_text, sizeof e.size_text, "%s", e.name.c_str());
        sort_biggest_entries(n, part.data(), keep);
        std::vector<std::string> a = names_of(full), b = names_of(part);
        ASSERT_EQ(ordered, a) << "the order without moving the entries";
        for (LONG i = 0; i < std::min(keep, n); i++)
            ASSERT_EQ(b[i], a[i]) << round << " " << i;
        for (const DirEntry& e : part)
            ASSERT_STREQ(e.size_text, e.name.c_str());
        // Past the kept places the order is free. Sorting both lists takes order out of the
        // comparison, and since names are unique, a lost or repeated entry still shows.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << "no entry lost or doubled";
    }
}

TEST(SortEntries, HugeSortedAndEqualInputsStayShallow)
{
    // Orders that drive a naive partition sort deep into recursion.
    const LONG n = 200000;
    std::vector<uint64_t> rising(n), equal(n, 4096);
    for (LONG i = 0; i < n; i++)
        rising[i] = static_cast<uint64_t>(i);
    // A recursion that took off one entry per level would go 200000 levels deep here. With equal
    // keys the check below passes for any order, so that round only shows that the sort comes to
    // an end.
    for (const auto* keys : {&rising, &equal}) {
        std::vector<DirEntry> entries = entries_with_keys(*keys);
        sort_entries(0, n - 1, entries.data());
        for (LONG i = 1; i < n; i++)
            ASSERT_GE(entries[i - 1].tree_alloc, entries[i].tree_alloc);
    }
}

TEST(SetOwnFilesEntry, EntryZeroTakesItsOwnFigures)
{
    // Zero-filled, so entry 1 has an own_alloc of 0: treated like entry 0, it would lose its 77.
    DirEntry e[2] = {};
    e[0].own_alloc = 4096;
    e[0].own_bytes = 100;
    e[0].tree_alloc = 1 << 20;
    e[0].tree_bytes = 1 << 19;
    e[0].own_files = 3;
    e[0].tree_files = 9;
    e[1].tree_alloc = 77;
    set_own_files_entry(e);
    EXPECT_EQ(e[0].tree_alloc, 4096u);
    EXPECT_EQ(e[0].tree_bytes, 100u);
    EXPECT_EQ(e[0].own_files, 3u);
    EXPECT_EQ(e[0].tree_files, 9u);
    EXPECT_EQ(e[1].tree_alloc, 77u);
}

// Widths as the character positions give them: after the last character minus the first.
static LONG positions_width(HPS ps, const char* text)
{
    LONG len = static_cast<LONG>(strlen(text));
    if (len == 0) return 0;
    // One place more than there are bytes, the last being where a next character would start.
    // Subtracting the first makes the width independent of where the text begins.
    std::vector<POINTL> pos(len + 1);
    EXPECT_TRUE(GpiQueryCharStringPos(ps, 0, len, text, nullptr, pos.data()));
    return pos[len].x - pos[0].x;
}

class MeasureEntryTexts : public ::testing::Test {
  protected:
    void SetUp() override
    {
        chart_test_app();
        ps = gpi_create_memory_ps(200, 100);
        ASSERT_NE(ps, 0u);
        gpi_surface_set_font(*gpi_ps_surface(ps), "10.Helv");
        // Set again before every test, because one of them switches this global off.
        WindowSettings.Prozent = 1;
    }
    void TearDown() override { gpi_destroy_ps(ps); }
    void check_big_directory(LONG n);

    std::vector<DirEntry> directory()
    {
        // Entry 0 holds the total 10000 as delivered; its own files hold 1000 of it.
        std::vector<DirEntry> e(4);
        e[0].name = "T:";
        e[0].own_alloc = 1000;
        e[0].tree_alloc = 10000;
        e[1].name = "Wide name WWWW \xC3\xA4\xC3\xB6 \xEF\x81\x9C";
        e[1].tree_alloc = 6000;
        e[2].name = "i";
        e[2].tree_alloc = 3000;
        e[3].name = "bad \xFF byte";
        e[3].tree_alloc = 0;
        return e;
    }
    HPS ps = 0;
};

TEST_F(MeasureEntryTexts, TextsWidthsAndMaxima)
{
    std::vector<DirEntry> e = directory();
    LONG wN = -1, wS = -1, wP = -1;
    EXPECT_EQ(measure_entry_texts(ps, 4, e.data(), &wN, &wS, &wP), 4);
    // Entry 0 shows its own 1000 bytes, but its share is taken from the 10000 it was delivered
    // with. 6000 bytes are 5.86KB and round to 6KB.
    const char* sizes[] = {" 1000B", "    6KB", "    3KB", "    0B"};
    const char* shares[] = {" 10%", " 60%", " 30%", " 0%"};
    LONG maxN = 0, maxS = 0, maxP = 0;
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(e[i].size_text, sizes[i]) << i;
        EXPECT_STREQ(e[i].percent_text, shares[i]) << i;
        EXPECT_EQ(e[i].name_width, positions_width(ps, e[i].name.c_str())) << i;
        EXPECT_EQ(e[i].size_width, positions_width(ps, e[i].size_text)) << i;
        EXPECT_EQ(e[i].percent_width, positions_width(ps, e[i].percent_text)) << i;
        EXPECT_GT(e[i].name_width, 0);
        maxN = std::max(maxN, e[i].name_width);
        maxS = std::max(maxS, e[i].size_width);
        maxP = std::max(maxP, e[i].percent_width);
    }
    EXPECT_EQ(maxN, e[1].name_width);
    EXPECT_EQ(wN, maxN);
    EXPECT_EQ(wS, maxS);
    EXPECT_EQ(wP, maxP);
    EXPECT_GT(e[1].name_width, e[2].name_width);
}

TEST_F(MeasureEntryTexts, SharesOffLeavesThemEmpty)
{
    WindowSettings.Prozent = 0;
    std::vector<DirEntry> e = directory();
    // The share column starts at -1, so the 0 expected below must have been written by the call.
    LONG wN = 0, wS = 0, wP = -1;
    measure_entry_texts(ps, 4, e.data(), &wN, &wS, &wP);
    for (const DirEntry& d : e) {
        EXPECT_STREQ(d.percent_text, "");
        EXPECT_EQ(d.percent_width, 0);
    }
    EXPECT_EQ(wP, 0);
    EXPECT_GT(wS, 0);
}

TEST_F(MeasureEntryTexts, EmptyDirectoryReadsZeroEverywhere)
{
    std::vector<DirEntry> e = directory();
    for (DirEntry& d : e)
        d.tree_alloc = d.own_alloc = 0;
    LONG wN, wS, wP;
    measure_entry_texts(ps, 4, e.data(), &wN, &wS, &wP);
    // With a total of 0, entry 0 also gets the fixed share text with one space, not the computed
    // one with two.
    for (const DirEntry& d : e) {
        EXPECT_STREQ(d.size_text, "    0B");
        EXPECT_STREQ(d.percent_text, " 0%");
    }
}

TEST_F(MeasureEntryTexts, BigDirectoriesKeepTheExactWidestOfEveryColumn)
{
    // More entries than are measured one by one, and enough to be estimated in parts; names
    // of many shapes, some cut, some with a backslash inside, one clearly the widest.
    for (const LONG n : {3 * MEASURED_NAMES + 17, 70001})
        check_big_directory(n);
}

// A failed ASSERT leaves only this helper, so the caller goes on with its next size.
void MeasureEntryTexts::check_big_directory(const LONG n)
{
    const char* parts[] = {"i", "W", "mm", "Ärger", "\xEF\x81\x9C", "\xE2\x82\xAC", "x.y", " "};
    std::mt19937 random(5);
    std::vector<DirEntry> e(n);
    e[0].name = "T:\\dir";
    e[0].own_alloc = 4096;
    e[0].tree_alloc = 0;
    for (LONG i = 1; i < n; i++) {
        std::string name;
        for (int k = 0, len = 1 + random() % 9; k < len; k++)
            name += parts[random() % 8];
        e[i].name = "T:\\dir\\" + name;
        e[i].tree_alloc = 4096ull * (random() % 100000);
        e[0].tree_alloc += e[i].tree_alloc;
    }
    // Put in the middle, so measuring only names from the start or the end would miss it.
    e[n / 2].name = "T:\\dir\\WWWWWWWWWWWW\xEF\x81\x9CWWWW";
    for (ULONG max_len : {0u, 12u}) {
        // A fresh copy for each limit, so results of the first pass cannot stand in for those of
        // the second.
        std::vector<DirEntry> chart = e;
        LONG wN = 0, wS = 0, wP = 0;
        measure_chart_texts(ps, n, chart.data(), max_len, &wN, &wS, &wP);
        LONG exactN = 0, exactS = 0, exactP = 0;
        for (LONG i = 0; i < n; i++) {
            std::string shown = display_name(e[i].name, max_len);
            LONG width = positions_width(ps, shown.c_str());
            exactN = std::max(exactN, width);
            // Among many thousands of names a few kern by more than that; the widest counts.
            if (n < 1000) EXPECT_NEAR(chart[i].name_width, width, 2) << shown;
            char size[16];
            format_size_text(i == 0 ? e[i].own_alloc : e[i].tree_alloc, size);
            ASSERT_STREQ(chart[i].size_text, size);
            exactS = std::max(exactS, positions_width(ps, size));
            // The share text comes from the measured entry itself, so this checks the column's
            // width, not the wording.
            exactP = std::max(exactP, positions_width(ps, chart[i].percent_text));
            ASSERT_EQ(chart[i].name, e[i].name) << "the full path stays";
        }
        EXPECT_EQ(wN, exactN) << max_len;
        EXPECT_EQ(wS, exactS);
        EXPECT_EQ(wP, exactP);
    }
}
