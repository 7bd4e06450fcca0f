// Any bytes as an export: either a tree whose sums hold, or one line naming the file and
// the byte; never a crash, a leak or a hang.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "scan/import.h"
#include "scan/scan.h"

// Every node's tree figures are its own plus its children's.
static void check_sums(const DirNode* root)
{
    std::vector<const DirNode*> todo = {root};
    while (!todo.empty()) {
        const DirNode* n = todo.back();
        todo.pop_back();
        uint64_t alloc = n->own_alloc, bytes = n->own_bytes, files = n->own_files;
        for (uint32_t i = 0; i < n->child_count; ++i) {
            const DirNode* c = &n->children[i];
            FUZZ_CHECK(c->name && c->name[0] && !std::strchr(c->name, '/'));
            alloc += c->tree_alloc;
            bytes += c->tree_bytes;
            files += c->tree_files;
            todo.push_back(c);
        }
        FUZZ_CHECK(alloc == n->tree_alloc && bytes == n->tree_bytes && files == n->tree_files);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = fuzz_home() + "/import.json";
    fuzz_write_file(file, std::string((const char*)data, size));
    std::string error;
    DirNode* root = import_export(file.c_str(), "D:", &error);
    if (root) {
        FUZZ_CHECK(std::strcmp(root->name, "D:") == 0);
        check_sums(root);
        free_tree(root);
    } else {
        FUZZ_CHECK(error.rfind(file + ": ", 0) == 0);
        FUZZ_CHECK(error.find('\n') == std::string::npos);
    }
    return 0;
}
