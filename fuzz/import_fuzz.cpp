// Any bytes as an export: either a tree whose sums hold, or one line naming the file and
// the byte; never a crash, a leak or a hang.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scan/import.h"
#include "scan/scan.h"
#include "tests/support/tree_sums.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = fuzz_home() + "/import.json";
    fuzz_write_file(file, std::string((const char*)data, size));
    std::string error;
    DirNode* root = import_export(file.c_str(), "D:", &error);
    if (root) {
        FUZZ_CHECK(std::strcmp(root->name, "D:") == 0);
        FUZZ_CHECK(sums_hold(root));
        free_tree(root);
    } else {
        FUZZ_CHECK(error.rfind(file + ": ", 0) == 0);
        FUZZ_CHECK(error.find('\n') == std::string::npos);
    }
    return 0;
}
