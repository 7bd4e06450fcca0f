// Any bytes as a saved scan: either a tree whose sums hold or one line saying why; never a
// crash, a leak or an allocation the file cannot back.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scan/saved.h"
#include "scan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = fuzz_home() + "/saved.k3scan";
    fuzz_write_file(file, std::string((const char*)data, size));
    std::string error, root;
    int64_t time = 0;
    DirNode* tree = load_scan(file, "T:", &error, &root, &time);
    if (tree) {
        FUZZ_CHECK(std::strcmp(tree->name, "T:") == 0);
        uint64_t alloc = tree->own_alloc;
        for (uint32_t i = 0; i < tree->child_count; ++i)
            alloc += tree->children[i].tree_alloc;
        FUZZ_CHECK(alloc == tree->tree_alloc);
        free_tree(tree);
    } else {
        FUZZ_CHECK(error.rfind(file + ": ", 0) == 0 && error.find('\n') == std::string::npos);
    }
    return 0;
}
