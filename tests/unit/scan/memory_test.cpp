// Memory running out on a thread beside the scan: that thread goes on, the scan ends the run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scan/scan_private.h"
#include "tests/support/proc.h"
#include "tests/unit/scan/scan_fixture.h"

// A scan that lists one small directory over and over (once its arena holds its few blocks it
// needs no new memory), and beside it this thread taking memory until there is none.
[[noreturn]] static void run_out_beside_a_scan()
{
    std::atomic<bool> listing{false};
    std::thread scan([&] {
        TreeBuilding building;
        std::vector<uint64_t> entries(kFindBuffer / sizeof(uint64_t));
        for (;;) {
            DirNode node = {};
            std::vector<LinkedFile> linked;
            list_directory(program_of("beside").c_str(), &node, &linked, nullptr, entries.data());
            release_block(node.children, node.child_count);
            listing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (!listing)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rlim_t limit = data_size(getpid()) + (4 << 20);
    struct rlimit data = {limit, limit};
    setrlimit(RLIMIT_DATA, &data);
    std::vector<std::unique_ptr<char[]>> held;
    try {
        for (;;)
            held.emplace_back(new char[64 << 10]);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "bad_alloc beside the scan\n");
        std::_Exit(3);
    }
}

TEST(OutOfMemory, AThreadBesideTheScanGoesOnWhileTheScanEndsTheRunWithCode1)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator ends the process itself when memory runs out";
#endif
    make_file("beside/a.bin", 5000);
    make_dir("beside/sub");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_out_beside_a_scan(), ::testing::ExitedWithCode(1),
                "Speicher beim Einlesen ausgegangen");
}
