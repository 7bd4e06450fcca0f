// The baseline of a comparison: a saved scan read into a tree of its own, looked up by path.
#include "scan/compare.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/dos.h"
#include "platform/store.h"
#include "scan/diff.h"
#include "scan/scan_private.h"

// Keeps one saved scan to measure the shown tree against and answers how a directory stood in it.
// choose_baseline loads a file into a tree and publishes it with its time and file name, and
// forget_baseline takes all three back. For a comparison, before_dir searches the tree once for a
// directory and indexes its subdirectories by name; before_child and gone_children then work from
// that index alone, without another path search.
PublishedTree baseline_tree;
std::atomic<int64_t> baseline_time{0};
std::atomic<int> show_growth{0};
std::string baseline_file;

std::vector<SavedScanInfo> saved_scans_listed(const char* drive)
{
    std::vector<SavedScanInfo> listed;
    std::string root = drive_host_root(drive);
    if (root.empty()) return listed;
    std::vector<SavedScan> scans = saved_scans_of(root);
    // At most kSavedPerDrive files, each read once and freed at once.
    for (size_t i = scans.size(); i-- > 0;) {
        int64_t time = 0;
        DirNode* tree = load_saved_scan(scans[i], drive, root, &time);
        if (!tree) continue;
        // The figures have to be copied out before free_tree releases the node.
        listed.push_back({scans[i].file, time, tree->tree_alloc, tree->tree_files});
        free_tree(tree);
    }
    return listed;
}

APIRET choose_baseline(const std::string& file, const char* drive, std::string* error)
{
    int64_t time = 0;
    DirNode* tree = load_drive_scan(file, drive, drive_host_root(drive), error, &time);
    if (!tree) return ERROR_INVALID_DATA;
    // The tree is published before its time, and forget_baseline clears the time before the tree,
    // so a time other than 0 is only seen while a tree is stored.
    baseline_tree.store(std::make_shared<DirTree>(tree));
    baseline_time = time;
    baseline_file = file;
    return NO_ERROR;
}

void forget_baseline(void)
{
    baseline_time = 0;
    baseline_file.clear();
    baseline_tree.store(nullptr);
}

// The last component of a full path.
static std::string_view last_name(const std::string& path)
{
    size_t at = path.rfind('\\');
    return std::string_view(path).substr(at == std::string::npos ? 0 : at + 1);
}

BeforeDir before_dir(const DirNode* base, const std::string& dir)
{
    BeforeDir out{{false, 0, 0}, {}};
    const DirNode* node = base ? find_node(dir.c_str(), base, nullptr) : nullptr;
    if (!node) return out;
    out.self = {true, node->own_alloc, node->tree_alloc};
    out.children = children_by_name(node);
    return out;
}

Before before_child(const BeforeDir& dir, const std::string& path)
{
    auto it = dir.children.find(last_name(path));
    // Names must agree byte for byte here, whereas find_node in before_dir falls back to ignoring
    // ASCII case.
    if (it == dir.children.end()) return {false, 0, 0};
    return {true, it->second->own_alloc, it->second->tree_alloc};
}

std::vector<std::string> gone_children(const BeforeDir& dir, const std::string& dir_path,
                                       const std::vector<std::string>& present)
{
    std::unordered_set<std::string_view> names;
    for (const std::string& p : present)
        names.insert(last_name(p));
    std::vector<std::string> gone;
    for (const auto& [name, node] : dir.children)
        if (!names.count(name)) gone.push_back(dir_path + '\\' + std::string(name));
    // The hash map yields names in no fixed order; sorting makes the result repeatable.
    std::sort(gone.begin(), gone.end());
    return gone;
}
