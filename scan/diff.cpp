// What changed between two saved scans: both trees walked side by side, children matched by
// name, so the cost is the trees' size and nothing is kept but the changed directories.
#include "scan/diff.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "scan/saved.h"
#include "scan/scan_private.h"
#include "shell/names.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

namespace {
// Compares two trees of a drive and lists the directories whose whole allocation differs.
// tree_changes works through a list of pairs, each holding the same directory in both trees or a
// null on the side that lacks it, and uses children_by_name to find partners. diff_last_scans
// loads the two newest readable scans, passes them in as older and newer, prints the sorted result
// and frees both trees.
struct Pair {
    const DirNode* older;  // null: the directory is new
    const DirNode* newer;  // null: the directory is gone
    std::string path;
};

// The unsigned difference wraps and the cast turns it into a signed change: before 10 and after 4
// gives -6.
int64_t change_of(const DirChange& c)
{
    return (int64_t)(c.after - c.before);
}
}  // namespace

std::unordered_map<std::string_view, const DirNode*> children_by_name(const DirNode* node)
{
    std::unordered_map<std::string_view, const DirNode*> children;
    if (!node) return children;
    children.reserve(node->child_count);
    for (uint32_t i = 0; i < node->child_count; ++i)
        children.emplace(node->children[i].name, &node->children[i]);
    return children;
}

std::vector<DirChange> tree_changes(const DirNode* older, const DirNode* newer)
{
    std::vector<DirChange> changes;
    // At least one tree must be given, since the root's path comes from it. The explicit list
    // replaces recursion, so a deep tree does not use up the call stack.
    std::vector<Pair> todo = {{older, newer, newer ? newer->name : older->name}};
    while (!todo.empty()) {
        Pair p = std::move(todo.back());
        todo.pop_back();
        uint64_t before = p.older ? p.older->tree_alloc : 0;
        uint64_t after = p.newer ? p.newer->tree_alloc : 0;
        if (before != after) changes.push_back({p.path, before, after});
        std::unordered_map<std::string_view, const DirNode*> old_children =
            children_by_name(p.older);
        if (p.newer) {
            for (uint32_t i = 0; i < p.newer->child_count; ++i) {
                const DirNode* child = &p.newer->children[i];
                auto it = old_children.find(child->name);
                const DirNode* was = nullptr;
                if (it != old_children.end()) {
                    was = it->second;
                    // A matched name is taken out, so what remains after this loop exists only in
                    // the older tree and is queued below with a null newer side.
                    old_children.erase(it);
                }
                todo.push_back({was, child, p.path + '\\' + child->name});
            }
        }
        for (const auto& [name, child] : old_children)
            todo.push_back({child, nullptr, p.path + '\\' + std::string(name)});
    }
    std::sort(changes.begin(), changes.end(), [](const DirChange& a, const DirChange& b) {
        int64_t ca = change_of(a), cb = change_of(b);
        // Sizes are compared without sign, so a loss of 6 sorts ahead of a gain of 5. Negating as
        // unsigned also holds for the smallest int64_t, where signed negation would overflow.
        uint64_t ma = ca < 0 ? 0 - (uint64_t)ca : (uint64_t)ca;
        uint64_t mb = cb < 0 ? 0 - (uint64_t)cb : (uint64_t)cb;
        return ma != mb ? ma > mb : a.path < b.path;
    });
    return changes;
}

int diff_last_scans(const char* path)
{
    char drive[3] = {path[0], ':', 0};
    std::string root = drive_host_root(drive);
    std::vector<SavedScan> scans = saved_scans_of(root);
    DirNode* trees[2] = {nullptr, nullptr};  // newer, older
    int found = 0;
    // Counting down from the end fills trees[0] with the newer scan; an unreadable one is passed
    // over and the next older tried.
    for (size_t i = scans.size(); i-- > 0 && found < 2;)
        if (DirNode* tree = load_saved_scan(scans[i], drive, root)) trees[found++] = tree;
    if (found < 2) {
        free_tree(trees[0]);
        std::fprintf(stderr, karu3_text(IDS_ERR_FEWER_SCANS), drive, saved_scans_dir().c_str());
        return 1;
    }
    for (const DirChange& c : tree_changes(trees[1], trees[0]))
        std::printf("%+lld %llu %llu %s\n", (long long)change_of(c), (unsigned long long)c.before,
                    (unsigned long long)c.after, shown_name(c.path).c_str());
    free_tree(trees[0]);
    free_tree(trees[1]);
    // Output is buffered, so a failed write may show only at the flush.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
