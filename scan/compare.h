// What changed since a saved scan: the baseline that the window compares the shown tree with.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/saved.h"
#include "scan/scan.h"

// A saved scan of the drive as the dialog lists it.
struct SavedScanInfo {
    std::string file;
    int64_t time;
    uint64_t alloc;  // the drive's allocated bytes then
    uint64_t files;
};
// The readable saved scans of the drive ("T:"), newest first; a bad one is set aside.
std::vector<SavedScanInfo> saved_scans_listed(const char* drive);

// The baseline, a saved tree as compact as a scan's; empty when none was chosen. A new scan
// keeps it. written: window thread; read: torte and the window thread.
extern PublishedTree baseline_tree;
// When the baseline was taken (seconds since 1970), 0 without one.
extern std::atomic<int64_t> baseline_time;
// The file of the baseline, "" without one. window thread only.
extern std::string baseline_file;
// 1: the pie shows growth since the baseline instead of size. written: window thread.
extern std::atomic<int> show_growth;

// Reads `file` as the baseline of the drive; 0, or an error code with *error saying why.
APIRET choose_baseline(const std::string& file, const char* drive, std::string* error);
void forget_baseline(void);

// The figures of one entry in the baseline.
struct Before {
    bool there;  // the directory was in the baseline
    uint64_t own_alloc;
    uint64_t tree_alloc;
};
// One directory of the baseline with its subdirectories by name, found once so that each
// entry of a big directory is looked up in constant time. The names point into the baseline:
// hold its tree while this is used.
struct BeforeDir {
    Before self;
    std::unordered_map<std::string_view, const DirNode*> children;
};
BeforeDir before_dir(const DirNode* base, const std::string& dir);
// The entry `path` (a subdirectory of the directory, full path) as it was.
Before before_child(const BeforeDir& dir, const std::string& path);
// The subdirectories the baseline has and `present` (full paths of the entries now) lacks.
std::vector<std::string> gone_children(const BeforeDir& dir, const std::string& dir_path,
                                       const std::vector<std::string>& present);
