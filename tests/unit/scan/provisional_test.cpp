// The figures of the shown directory while a whole scan runs: published as a copy, partial
// while held, taken away at the end, never read from the tree under construction.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/dos/kit/dos_hooks.h"
#include "tests/unit/scan/messen_fixture.h"

namespace {
struct Copy {
    LONG n = 0;
    DirEntry* entries = nullptr;
    explicit Copy(const std::string& path) { provisional_Ausgabedaten(path.c_str(), &n, &entries); }
    ~Copy() { delete[] entries; }
    const DirEntry* named(const std::string& name) const
    {
        for (LONG i = 1; i < n; ++i)
            if (entries[i].name == name) return &entries[i];
        return nullptr;
    }
};

struct Held {
    const char* what;
    ULONG threads;
    const char* shown;  // below T:\msn, "" the root
};
}  // namespace

class Provisional : public Messen, public ::testing::WithParamInterface<Held> {};

// The second subdirectory holds the scan; the first is complete by then, and its figures are
// in the copy as the final tree has them.
TEST_P(Provisional, WhileTheScanIsHeldTheCopyHoldsWhatIsMeasuredAndGoesAtTheEnd)
{
    Held c = GetParam();
    Scan_Threads = c.threads;
    std::vector<std::string> subdirs = host_figures(host_of("msn")).subdirs;
    ASSERT_EQ(subdirs.size(), 2u);
    make_dir("msn/" + subdirs[1] + "/hold");
    std::string root = program_of("msn");
    std::string shown = *c.shown ? root + "\\" + c.shown : root;
    set_path(Pfad_Anzeige, shown);
    dos_hook_findfirst_block("hold");
    DosPostEventSem(sem_messen);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    std::string first = root + "\\" + subdirs[0];
    if (*c.shown) {
        // A directory below the root: its own entries only.
        ASSERT_TRUE(wait_until([&] { return Copy(shown).n > 0; }));
        Copy copy(shown);
        EXPECT_EQ(copy.entries[0].name, shown);
        EXPECT_EQ(copy.n,
                  1 + (LONG)host_figures(host_of("msn/" + std::string(c.shown))).subdirs.size());
    } else {
        // Within half a second of the first subdirectory's end, as the walk waits.
        ASSERT_TRUE(wait_until([&] {
            Copy copy(root);
            const DirEntry* done = copy.named(first);
            return done && done->tree_files > 0;
        }));
        Copy copy(root);
        ASSERT_EQ(copy.n, 3);
        EXPECT_EQ(copy.entries[0].name, root);
        EXPECT_FALSE(tree_root.load()) << "nothing final while the scan runs";
        dos_hook_findfirst_block(nullptr);
        ASSERT_TRUE(settled());
        const DirNode* final_first = child_named(tree_root.load()->root, subdirs[0]);
        ASSERT_TRUE(final_first);
        const DirEntry* held = copy.named(first);
        EXPECT_EQ(held->tree_bytes, final_first->tree_bytes);
        EXPECT_EQ(held->tree_files, final_first->tree_files);
        EXPECT_LE(copy.entries[0].tree_bytes, tree_root.load()->root->tree_bytes);
        EXPECT_GE(copy.entries[0].tree_bytes, final_first->tree_bytes);
    }
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(settled());
    EXPECT_EQ(Copy(shown).n, 0) << "the final tree replaces the copy";
    EXPECT_EQ(Copy(root).n, 0);
    std::shared_ptr<const DirTree> tree = tree_root.load();
    ASSERT_TRUE(tree);
    // The final tree is the one a walk without a copy makes.
    DirNode* plain = Pfad_Lesen(root.c_str());
    ASSERT_TRUE(plain);
    EXPECT_EQ(tree->root->tree_bytes, plain->tree_bytes);
    EXPECT_EQ(tree->root->tree_files, plain->tree_files);
    EXPECT_EQ(tree->root->tree_alloc, plain->tree_alloc);
    EXPECT_EQ(tree->root->child_count, plain->child_count);
    free_tree(plain);
}

INSTANTIATE_TEST_SUITE_P(Walks, Provisional,
                         ::testing::Values(Held{"the parallel walk, the root shown", 4, ""},
                                           Held{"the parallel walk, a directory below", 4, "a"},
                                           Held{"one thread, a directory below", 1, "a"}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST_F(Messen, AStoppedScanLeavesNeitherACopyNorATree)
{
    set_path(Pfad_Anzeige, program_of("msn"));
    dos_hook_findfirst_block("gate");
    DosPostEventSem(sem_messen);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    ASSERT_TRUE(wait_until([] { return Copy(program_of("msn")).n > 0; }));
    DosKillThread(thread_args.tid_messen);
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(wait_until([] { return messen_scanning == 0; }));
    EXPECT_FALSE(tree_root.load());
    EXPECT_EQ(Copy(program_of("msn")).n, 0);
}

// Readers take copies all the time while scans of a wider tree run on many threads; under
// ThreadSanitizer no read of the tree being built shows up, and every copy is whole.
TEST_F(Messen, CopiesReadDuringScansAreWholeAndRaceWithNothing)
{
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 10; ++j)
            make_file("msn/c/d" + std::to_string(i) + "/e" + std::to_string(j) + "/f", 100 + i);
    Scan_Threads = 6;
    std::string root = program_of("msn");
    std::string shown = root + "\\c";
    set_path(Pfad_Anzeige, shown);
    LONG entries = 1 + (LONG)host_figures(host_of("msn/c")).subdirs.size();
    std::atomic<bool> over{false};
    std::atomic<long> seen{0}, torn{0};
    std::thread reader([&] {
        while (!over) {
            Copy copy(shown);
            if (copy.n == 0) continue;
            ++seen;
            uint64_t sum = copy.entries[0].own_alloc;
            for (LONG i = 1; i < copy.n; ++i)
                sum += copy.entries[i].tree_alloc;
            if (copy.n != entries || sum != copy.entries[0].tree_alloc) ++torn;
        }
    });
    for (int scan = 0; scan < 8; ++scan) {
        DosPostEventSem(sem_messen);
        ASSERT_TRUE(settled());
    }
    over = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(seen.load(), 0);
    Copy after(shown);
    EXPECT_EQ(after.n, 0);
}
