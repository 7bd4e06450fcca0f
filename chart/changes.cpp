// The chart's entries beside the baseline: their changes, the gone subdirectories and growth.
#include <string>
#include <vector>

#include "chart/changes.h"
#include "chart/entries.h"
#include "scan/compare.h"

// Entry 0 stands for the directory's own files, the others for their subtrees.
static void fill_changes(LONG n, DirEntry* entries, const BeforeDir& was, LONG present)
{
    const Before& self = was.self;
    format_change_text(self.there, self.own_alloc, true, entries[0].own_alloc,
                       entries[0].change_text);
    for (LONG i = 1; i < n; i++) {
        Before b = before_child(was, entries[i].name);
        format_change_text(b.there, b.tree_alloc, i < present, entries[i].tree_alloc,
                           entries[i].change_text);
    }
}

// What grew, sized by how much: entry 0 holds the growth of the own files and the sum.
static LONG keep_growth(LONG n, DirEntry* entries, const BeforeDir& was)
{
    // Guards the unsigned subtraction: 300 before and 500 now give 200, while 500 before and 300
    // now give 0 instead of wrapping.
    auto grown = [](uint64_t before, uint64_t now) { return now > before ? now - before : 0; };
    DirEntry& top = entries[0];
    uint64_t own = grown(was.self.own_alloc, top.own_alloc);
    uint64_t sum = own;
    LONG kept = 1;
    for (LONG i = 1; i < n; i++) {
        Before b = before_child(was, entries[i].name);
        uint64_t g = grown(b.tree_alloc, entries[i].tree_alloc);
        if (g == 0) continue;
        DirEntry e = entries[i];
        e.tree_alloc = e.tree_bytes = g;
        // Packs the array in place: kept never exceeds i, so no entry is overwritten before it has
        // been read. The change text moves along with its entry.
        entries[kept++] = e;
        sum += g;
    }
    top.own_alloc = top.own_bytes = own;
    // Shrinkage is not deducted: own files up 10, one child up 30 and another down 25 make 40, not
    // 15.
    top.tree_alloc = top.tree_bytes = sum;
    return kept;
}

LONG compare_entries(LONG n, DirEntry** entries, bool growth)
{
    for (LONG i = 0; i < n; i++)
        (*entries)[i].change_text[0] = 0;
    std::shared_ptr<const DirTree> base = baseline_tree.load();
    // An empty list must stop here: entry 0 is read next, and n - 1 would reach reserve as a huge
    // size.
    if (!base || n == 0) return n;
    const std::string dir = (*entries)[0].name;
    BeforeDir was = before_dir(base->root, dir);
    std::vector<std::string> present;
    present.reserve(n - 1);
    for (LONG i = 1; i < n; i++)
        present.push_back((*entries)[i].name);
    std::vector<std::string> gone = gone_children(was, dir, present);
    if (!gone.empty()) {
        LONG total = n + static_cast<LONG>(gone.size());
        // The parentheses zero the new entries, so the gone ones need only a name here. Pointers
        // into the old array dangle after the swap.
        DirEntry* more = new DirEntry[total]();
        for (LONG i = 0; i < n; i++)
            more[i] = std::move((*entries)[i]);
        for (size_t k = 0; k < gone.size(); k++)
            more[n + k].name = gone[k];
        delete[] * entries;
        *entries = more;
    }
    LONG all = n + static_cast<LONG>(gone.size());
    // Runs before keep_growth, which overwrites the sizes and shifts the indices used here. With n
    // = 5 and two gone, places 5 and 6 count as absent.
    fill_changes(all, *entries, was, n);
    return growth ? keep_growth(all, *entries, was) : all;
}

bool only_in_baseline(const std::string& path)
{
    std::shared_ptr<const DirTree> base = baseline_tree.load();
    if (!base) return false;
    std::shared_ptr<const DirTree> now = tree_root.load();
    // With no current tree loaded, the baseline alone decides.
    return !(now && find_node(path.c_str(), now->root, nullptr)) &&
           find_node(path.c_str(), base->root, nullptr);
}
