// A changed tree that shares every untouched block with the tree it comes from.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "scan/scan_private.h"

namespace {
struct Figures {
    uint64_t alloc;
    uint64_t bytes;
    uint64_t files;
};
}  // namespace

static Figures tree_figures(const DirNode* node)
{
    if (!node) return {0, 0, 0};
    return {node->tree_alloc, node->tree_bytes, node->tree_files};
}

// Takes the old figures of the changed node out and puts the new ones in; wraps like the sums.
static void correct(DirNode* node, const Figures& was, const Figures& now)
{
    node->tree_alloc = node->tree_alloc - was.alloc + now.alloc;
    node->tree_bytes = node->tree_bytes - was.bytes + now.bytes;
    node->tree_files = node->tree_files - was.files + now.files;
}

// A copy of the parent's block for `copy`, leaving out the child `skip` when it is given
// (else leaving out nothing); every kept node's own block gains a holder. False without memory.
static bool copy_block(const DirNode* parent, DirNode* copy, const DirNode* skip)
{
    std::string names;
    uint32_t count = 0;
    for (uint32_t i = 0; i < parent->child_count; ++i) {
        const DirNode* c = &parent->children[i];
        if (c == skip) continue;
        names.append(c->name, std::strlen(c->name) + 1);
        ++count;
    }
    copy->children = nullptr;
    copy->child_count = 0;
    if (count == 0) return true;
    DirNode* block = child_block(names, count);
    if (!block) return false;
    uint32_t at = 0;
    for (uint32_t i = 0; i < parent->child_count; ++i) {
        const DirNode* c = &parent->children[i];
        if (c == skip) continue;
        const char* name = block[at].name;
        block[at] = *c;
        block[at].name = name;
        block[at].scan_state = 0;
        retain_block(block[at].children, block[at].child_count);
        ++at;
    }
    copy->children = block;
    copy->child_count = count;
    return true;
}

DirNode* graft_tree(const DirNode* root, const char* path, DirNode* measured)
{
    std::vector<const DirNode*> chain;
    const DirNode* target = root ? find_node(path, root, nullptr, &chain) : nullptr;
    // The root itself is replaced whole, never taken out.
    if (!target || target == root) {
        if (target && measured) return measured;
        free_tree(measured);
        return nullptr;
    }
    Figures was = tree_figures(target), now = tree_figures(measured);
    DirNode* copy = new_root(root->name);
    if (!copy) {
        free_tree(measured);
        return nullptr;
    }
    *copy = {copy->name,
             nullptr,
             root->own_alloc,
             root->own_bytes,
             root->tree_alloc,
             root->tree_bytes,
             root->own_files,
             root->tree_files,
             0,
             0};
    correct(copy, was, now);
    // At each step the new tree is whole, so a failure frees it like any other.
    DirNode* at = copy;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        const DirNode* parent = chain[i];
        const DirNode* child = chain[i + 1];
        bool last = child == target;
        if (!copy_block(parent, at, last && !measured ? child : nullptr)) {
            free_tree(copy);
            free_tree(measured);
            return nullptr;
        }
        if (last && !measured) break;
        DirNode* next = &at->children[child - parent->children];
        if (last) {
            release_block(next->children, next->child_count);
            const char* name = next->name;
            *next = *measured;
            next->name = name;
            next->scan_state = 0;
            std::free(measured);  // its node alone: its block now belongs to `next`
            break;
        }
        correct(next, was, now);
        // Its block is copied on the next step; the old tree keeps the original.
        release_block(next->children, next->child_count);
        next->children = nullptr;
        next->child_count = 0;
        at = next;
    }
    return copy;
}

// The directories of the subtree below `node`, itself included.
static uint64_t subtree_dirs(const DirNode* node)
{
    uint64_t count = 0;
    std::vector<const DirNode*> todo{node};
    while (!todo.empty()) {
        const DirNode* at = todo.back();
        todo.pop_back();
        ++count;
        for (uint32_t i = 0; i < at->child_count; ++i)
            todo.push_back(&at->children[i]);
    }
    return count;
}

// The tree the edit made, when it is still the one published; null when a scan came between.
static std::shared_ptr<const DirTree> published_root(const DirNode* root)
{
    std::shared_ptr<const DirTree> now = tree_root.load();
    return now && now->root == root ? now : nullptr;
}

APIRET take_out(const std::string& path, uint64_t* dirs, uint64_t* files)
{
    bool read_only = false;
    uint64_t gone_dirs = 0, gone_files = 0;
    std::shared_ptr<const DirTree> was = tree_root.load();
    DirNode* changed = nullptr;
    bool published = tree_root.edit([&](const DirTree& now) -> DirTree* {
        if (&now != was.get()) return nullptr;  // a scan came first: asked again
        read_only = now.read_only;
        if (read_only) return nullptr;
        const DirNode* node = find_node(path.c_str(), now.root, nullptr);
        if (!node) return nullptr;
        gone_dirs = subtree_dirs(node);
        gone_files = node->tree_files;
        changed = graft_tree(now.root, path.c_str(), nullptr);
        return changed ? new DirTree(changed) : nullptr;
    });
    if (published) findings_after_take_out(was, published_root(changed), path, nullptr);
    if (dirs) *dirs = published ? gone_dirs : 0;
    if (files) *files = published ? gone_files : 0;
    if (read_only) return ERROR_ACCESS_DENIED;
    return published ? NO_ERROR : ERROR_PATH_NOT_FOUND;
}

APIRET take_out_file(const std::string& dir, const std::string& name)
{
    std::shared_ptr<const ScanFindings> findings = load_findings();
    const LargeFile* file = nullptr;
    if (findings)
        for (const LargeFile& l : findings->largest)
            if (l.dir_path == dir && l.name == name) file = &l;
    if (!file) return ERROR_FILE_NOT_FOUND;
    bool read_only = false;
    std::shared_ptr<const DirTree> was = tree_root.load();
    DirNode* changed = nullptr;
    bool published = tree_root.edit([&](const DirTree& now) -> DirTree* {
        if (&now != was.get()) return nullptr;
        read_only = now.read_only;
        if (read_only) return nullptr;
        const DirNode* node = find_node(dir.c_str(), now.root, nullptr);
        if (!node) return nullptr;
        // The directory as it was, less the file; its subdirectories stay shared.
        DirNode* less = new_root(node->name);
        if (!less) return nullptr;
        *less = {less->name,
                 node->children,
                 node->own_alloc - file->alloc,
                 node->own_bytes - file->bytes,
                 node->tree_alloc - file->alloc,
                 node->tree_bytes - file->bytes,
                 node->own_files - 1,
                 node->tree_files - 1,
                 node->child_count,
                 0};
        retain_block(less->children, less->child_count);
        changed = graft_tree(now.root, dir.c_str(), less);
        return changed ? new DirTree(changed) : nullptr;
    });
    if (read_only) return ERROR_ACCESS_DENIED;
    if (!published) return ERROR_FILE_NOT_FOUND;
    findings_after_take_out(was, published_root(changed), dir, name.c_str());
    return NO_ERROR;
}

bool tree_read_only(void)
{
    std::shared_ptr<const DirTree> tree = tree_root.load();
    return tree && tree->read_only;
}
