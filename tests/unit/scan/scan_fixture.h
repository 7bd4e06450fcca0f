// Drive T: on a private directory, and the trees the scanner's tests build in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "tests/support/tree_sums.h"

// The host directory of drive T: (mode 0755, so an unprivileged child can reach it).
const std::string& drive_root();
// drive_root()/rel, and the program form "T:\rel" of the same place ('/' becomes '\').
std::string host_of(const std::string& rel);
std::string program_of(const std::string& rel);

void make_dir(const std::string& rel);
// A file of `bytes` bytes, written (not sparse).
void make_file(const std::string& rel, size_t bytes);

// The figures of the files (every entry that is not a directory) directly in a host directory,
// from lstat; a file with several links counted in full.
struct HostFigures {
    uint64_t alloc = 0;
    uint64_t bytes = 0;
    uint64_t files = 0;
    std::vector<std::string> subdirs;  // in the order readdir returns them
};
HostFigures host_figures(const std::string& host_dir);

// `du -sx -B1` of a host directory, apparent (--apparent-size) or allocated, in bytes.
uint64_t du_bytes(const std::string& host_dir, bool apparent);
// The sizes (apparent or allocated) of all directories in a host tree, the root included.
uint64_t directory_sizes(const std::string& host_dir, bool apparent);

// The child of `node` named `name` (the program form), or null.
const DirNode* child_named(const DirNode* node, const std::string& name);

// Every node of `got` equals the node at the same place in `want`: name, position, figures
// (a failure of the running test otherwise).
void expect_same_tree(const DirNode* want, const DirNode* got);

// A trace file of the running test alone, in drive T:'s directory.
std::string trace_file_of_test();

// The threads of this process now, from /proc/self/task: a thread is counted until it has
// fully ended (its C library buffers handed back), past the moment anyone waited for it.
size_t threads_now();

// The engine's test subject binary.
std::string engine_host();
