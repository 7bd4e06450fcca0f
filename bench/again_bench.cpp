// again_bench: a directory measured again against a scan of the whole drive.
//
//   again_bench [--threads N] DIR SUBDIR
//
// DIR becomes drive T: through KARU3_DRIVES; the drive is scanned and published, then
// T:\SUBDIR is measured again as the measuring thread does it. Prints both times, the
// directory's share of the drive's allocation and the ratio of the times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "scan/scan_private.h"
#include "shell/globals.h"

static double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char** argv)
{
    int at = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        Scan_Threads = (ULONG)std::atoi(argv[2]);
        at = 3;
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: again_bench [--threads N] DIR SUBDIR\n");
        return 2;
    }
    setenv("KARU3_DRIVES", (std::string("T=") + argv[at]).c_str(), 1);
    std::string sub = std::string("T:\\") + argv[at + 1];
    for (char& c : sub)
        if (c == '/') c = '\\';

    auto t0 = std::chrono::steady_clock::now();
    DirNode* root = Pfad_Lesen("T:");
    double whole = seconds_since(t0);
    if (!root) return 1;
    tree_root.store(std::make_shared<DirTree>(root));
    const DirNode* node = find_node(sub.c_str(), root, nullptr);
    if (!node) {
        std::fprintf(stderr, "again_bench: %s not in the tree\n", sub.c_str());
        return 1;
    }
    double share = root->tree_alloc ? (double)node->tree_alloc / (double)root->tree_alloc : 0;
    t0 = std::chrono::steady_clock::now();
    APIRET rc = measure_again(sub);
    double again = seconds_since(t0);
    std::printf("whole_s=%.4f again_s=%.4f share=%.3f ratio=%.3f rc=%lu\n", whole, again, share,
                again / whole, (unsigned long)rc);
    return rc == NO_ERROR ? 0 : 1;
}
