// The check every tree of ours must pass, shared by the scanner's tests and the fuzz targets:
// each node's tree figures are its own plus its children's, and each child has a name.
#pragma once

#include <cstring>
#include <vector>

#include "scan/scan.h"

// True when the sums hold everywhere below root and no child's name is empty or holds a '/'.
inline bool sums_hold(const DirNode* root)
{
    std::vector<const DirNode*> todo = {root};
    while (!todo.empty()) {
        const DirNode* n = todo.back();
        todo.pop_back();
        uint64_t alloc = n->own_alloc, bytes = n->own_bytes, files = n->own_files;
        for (uint32_t i = 0; i < n->child_count; ++i) {
            const DirNode* c = &n->children[i];
            if (!c->name || !c->name[0] || std::strchr(c->name, '/')) return false;
            alloc += c->tree_alloc;
            bytes += c->tree_bytes;
            files += c->tree_files;
            todo.push_back(c);
        }
        if (alloc != n->tree_alloc || bytes != n->tree_bytes || files != n->tree_files)
            return false;
    }
    return true;
}
