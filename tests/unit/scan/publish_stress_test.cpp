// Extractions and whole-tree walks while messen keeps publishing new trees. Under the address
// sanitizer pass a read of a freed tree fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/semaphor.h"
#include "tests/support/child.h"
#include "tests/unit/scan/scan_fixture.h"

// Threads of the platform live until the process ends; they are no leaks.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

TEST(PublishStress, ReadersKeepTheTreeTheyStartedOn)
{
    ASSERT_EQ(init_semaphore(), 0u);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 3; ++j) {
            std::string dir = "stress/d" + std::to_string(i) + "/s" + std::to_string(j);
            make_dir(dir);
            make_file(dir + "/one", 100);
            make_file(dir + "/two", 200);
        }
    set_path(Pfad_Messen, program_of("stress"));
    thread_args.measure_path = &Pfad_Messen;
    int tid = _beginthread(messen, nullptr, 18192, &thread_args);
    ASSERT_NE(tid, -1);

    std::atomic<bool> stop{false};
    std::atomic<long> extractions{0}, walks{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            for (int n = 0; !stop; ++n) {
                std::string path = program_of("stress/d" + std::to_string((n + r) % 30));
                LONG count = 0;
                DirEntry* entries = nullptr;
                liefere_Ausgabedaten(path.c_str(), &count, &entries);
                if (count != 0 && (count != 4 || entries[0].tree_files != 6 ||
                                   entries[0].tree_bytes != 900 || entries[3].own_bytes != 300))
                    ++wrong;
                delete[] entries;
                ++extractions;
            }
        });
    readers.emplace_back([&] {
        while (!stop) {
            std::shared_ptr<const DirTree> tree = tree_root.load();
            if (tree && (!sums_hold(tree->root) || tree->root->tree_files != 180)) ++wrong;
            ++walks;
        }
    });
    ULONG scans = 0;
    // At least 1.5 s and more than 20 scans; a loaded or instrumented build gets up to 20 s.
    auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::steady_clock::now() - start; };
    while (since() < std::chrono::milliseconds(1500) ||
           (scans <= 20 && since() < std::chrono::seconds(20))) {
        DosPostEventSem(sem_messen);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ULONG posts = 0;
        DosResetEventSem(sem_torte, &posts);
        scans += posts;
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    DosKillThread((TID)tid);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(scans, 20u) << "trees were replaced while the readers read";
    EXPECT_GT(extractions, 1000);
    EXPECT_GT(walks, 100);
}
