// What changed between two saved scans of a drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct DirNode;

// One directory whose allocation differs: the figures before and after (0 where it was not).
struct DirChange {
    std::string path;  // in the drive's form, "T:\mid"
    uint64_t before;
    uint64_t after;
};

// The children of `node` (none for null) by name; the names point into the node's block.
std::unordered_map<std::string_view, const DirNode*> children_by_name(const DirNode* node);

// Every directory of either tree whose tree_alloc differs, the biggest change first (equal
// changes in path order). The roots may carry different names; paths take the newer's.
std::vector<DirChange> tree_changes(const DirNode* older, const DirNode* newer);

// --diff: the last two saved scans of the drive of `path` ("T:") compared on standard output,
// one line per changed directory: change, before, after, directory. Returns 0, or 1 after one
// line on stderr when fewer than two saved scans can be read.
int diff_last_scans(const char* path);
