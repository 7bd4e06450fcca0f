// Measured trees with chosen figures, published as a completed scan for liefere_Ausgabedaten.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "scan/scan.h"

struct FixtureDir {
    std::string name;  // last component; the root's is the drive, "T:"
    uint64_t own_alloc = 0;
    uint64_t own_bytes = 0;
    uint64_t tree_alloc = 0;
    uint64_t tree_bytes = 0;
    uint64_t own_files = 0;
    uint64_t tree_files = 0;
    std::vector<FixtureDir> children;
};

// A subdirectory without children of its own: its tree figures are its own.
inline FixtureDir fixture_leaf(std::string name, uint64_t alloc, uint64_t bytes, uint64_t files)
{
    FixtureDir d;
    d.name = std::move(name);
    d.own_alloc = d.tree_alloc = alloc;
    d.own_bytes = d.tree_bytes = bytes;
    d.own_files = d.tree_files = files;
    return d;
}

// A directory with own files and the given children; its tree figures are the sums.
inline FixtureDir fixture_dir(std::string name, uint64_t own_alloc, uint64_t own_bytes,
                              uint64_t own_files, std::vector<FixtureDir> children)
{
    FixtureDir d;
    d.name = std::move(name);
    d.own_alloc = d.tree_alloc = own_alloc;
    d.own_bytes = d.tree_bytes = own_bytes;
    d.own_files = d.tree_files = own_files;
    for (const FixtureDir& c : children) {
        d.tree_alloc += c.tree_alloc;
        d.tree_bytes += c.tree_bytes;
        d.tree_files += c.tree_files;
    }
    d.children = std::move(children);
    return d;
}

namespace fixture_detail {
struct Storage {
    std::deque<std::string> names;
    std::deque<std::vector<DirNode>> blocks;
};

inline void fill(DirNode* node, const FixtureDir& dir, Storage& store)
{
    store.names.push_back(dir.name);
    node->name = store.names.back().c_str();
    node->own_alloc = dir.own_alloc;
    node->own_bytes = dir.own_bytes;
    node->tree_alloc = dir.tree_alloc;
    node->tree_bytes = dir.tree_bytes;
    node->own_files = dir.own_files;
    node->tree_files = dir.tree_files;
    node->child_count = static_cast<uint32_t>(dir.children.size());
    node->children = nullptr;
    if (dir.children.empty()) return;
    store.blocks.emplace_back(dir.children.size());
    node->children = store.blocks.back().data();
    for (size_t i = 0; i < dir.children.size(); i++)
        fill(&node->children[i], dir.children[i], store);
}
}  // namespace fixture_detail

// Makes `root` the last completed scan. The nodes belong to the fixture, not to free_tree.
inline void publish_fixture(const FixtureDir& root)
{
    auto store = std::make_shared<fixture_detail::Storage>();
    store->blocks.emplace_back(1);
    fixture_detail::fill(store->blocks.back().data(), root, *store);
    auto* tree = new DirTree{store->blocks.front().data()};
    tree_root.store(std::shared_ptr<const DirTree>(tree, [store](const DirTree* t) {
        const_cast<DirTree*>(t)->root = nullptr;
        delete t;
    }));
}

// No completed scan.
inline void clear_fixture()
{
    tree_root.store(nullptr);
}
