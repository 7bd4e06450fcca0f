// The scanner against real trees: figures, order, names, links, size and depth limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "tests/support/child.h"
#include "tests/unit/scan/scan_fixture.h"

// A scanned tree that frees itself.
struct Scanned {
    std::unique_ptr<DirNode, void (*)(DirNode*)> root;
    explicit Scanned(const std::string& rel) : root(Pfad_Lesen(program_of(rel).c_str()), free_tree)
    {
    }
    const DirNode* get() const { return root.get(); }
};

// Compares every node with the directory it stands for, from the root down.
static void expect_matches_host(const DirNode* node, const std::string& host)
{
    HostFigures f = host_figures(host);
    EXPECT_EQ(node->own_alloc, f.alloc) << host;
    EXPECT_EQ(node->own_bytes, f.bytes) << host;
    EXPECT_EQ(node->own_files, f.files) << host;
    ASSERT_EQ(node->child_count, f.subdirs.size()) << host;
    for (uint32_t i = 0; i < node->child_count; ++i) {
        EXPECT_EQ(node->children[i].name, f.subdirs[i]) << "directory order in " << host;
        expect_matches_host(&node->children[i], host + "/" + f.subdirs[i]);
    }
}

TEST(PfadLesen, FiguresMatchTheFileSystemAndDu)
{
    make_dir("fig/a/b/c");
    make_dir("fig/d");
    make_dir("fig/empty");
    for (auto [name, size] : std::vector<std::pair<std::string, size_t>>{{"fig/top", 12345},
                                                                         {"fig/a/zero", 0},
                                                                         {"fig/a/one", 1},
                                                                         {"fig/a/page", 4095},
                                                                         {"fig/a/b/more", 4097},
                                                                         {"fig/a/b/big", 300000},
                                                                         {"fig/d/x", 5000}})
        make_file(name, size);
    // A sparse file: many bytes, few allocated.
    make_file("fig/a/b/sparse", 0);
    ASSERT_EQ(truncate(host_of("fig/a/b/sparse").c_str(), 50 << 20), 0);

    Scanned tree("fig");
    ASSERT_NE(tree.get(), nullptr);
    EXPECT_STREQ(tree.get()->name, "T:\\fig");
    expect_matches_host(tree.get(), host_of("fig"));
    EXPECT_TRUE(sums_hold(tree.get()));
    EXPECT_EQ(tree.get()->tree_files, 8u);
    EXPECT_GE(tree.get()->tree_bytes, uint64_t(50) << 20);
    // du counts the directories too; the scan counts files only.
    EXPECT_EQ(tree.get()->tree_alloc + directory_sizes(host_of("fig"), false),
              du_bytes(host_of("fig"), false));
    EXPECT_EQ(tree.get()->tree_bytes + directory_sizes(host_of("fig"), true),
              du_bytes(host_of("fig"), true));
}

TEST(PfadLesen, OnlyDotAndDotDotAreSkipped)
{
    make_dir("dots/.config/deep");
    make_file("dots/.hidden", 10);
    make_file("dots/...", 20);
    make_file("dots/..x", 30);
    make_file("dots/.config/deep/.rc", 40);
    Scanned tree("dots");
    ASSERT_NE(tree.get(), nullptr);
    EXPECT_EQ(tree.get()->own_files, 3u);
    EXPECT_EQ(tree.get()->own_bytes, 60u);
    EXPECT_EQ(tree.get()->tree_files, 4u);
    EXPECT_EQ(tree.get()->tree_bytes, 100u);
    ASSERT_NE(child_named(tree.get(), ".config"), nullptr);
}

TEST(PfadLesen, SymlinksAreFilesOfTheirOwnSizeAndNeverFollowed)
{
    make_dir("links/target");
    make_file("links/target/big", 200000);
    ASSERT_EQ(symlink("/usr", host_of("links/to_usr").c_str()), 0);
    ASSERT_EQ(symlink("target/big", host_of("links/to_big").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", host_of("links/dangling").c_str()), 0);
    Scanned tree("links");
    ASSERT_NE(tree.get(), nullptr);
    EXPECT_EQ(tree.get()->child_count, 1u);
    EXPECT_EQ(tree.get()->own_files, 3u);
    EXPECT_EQ(tree.get()->own_bytes, 4u + 10u + 7u);
    EXPECT_EQ(tree.get()->tree_bytes, 200000u + 21u);
    expect_matches_host(tree.get(), host_of("links"));
}

TEST(PfadLesen, HardLinksCountOnceAtTheFirstNameInWalkOrder)
{
    make_dir("hard/p");
    make_dir("hard/q/r");
    make_file("hard/p/f", 100000);
    make_file("hard/q/r/solo", 3000);
    // Names of one file in two directories and twice in one.
    ASSERT_EQ(link(host_of("hard/p/f").c_str(), host_of("hard/q/r/g").c_str()), 0);
    ASSERT_EQ(link(host_of("hard/p/f").c_str(), host_of("hard/q/g2").c_str()), 0);
    make_file("hard/q/twin", 7000);
    ASSERT_EQ(link(host_of("hard/q/twin").c_str(), host_of("hard/q/twin2").c_str()), 0);

    Scanned tree("hard");
    ASSERT_NE(tree.get(), nullptr);
    const DirNode* p = child_named(tree.get(), "p");
    const DirNode* q = child_named(tree.get(), "q");
    const DirNode* r = child_named(q, "r");
    ASSERT_TRUE(p && q && r);
    struct stat st_f, st_twin, st_solo;
    ASSERT_EQ(lstat(host_of("hard/p/f").c_str(), &st_f), 0);
    ASSERT_EQ(lstat(host_of("hard/q/twin").c_str(), &st_twin), 0);
    ASSERT_EQ(lstat(host_of("hard/q/r/solo").c_str(), &st_solo), 0);
    // Walk order: a directory's own files, then its subdirectories in directory order.
    bool p_first = tree.get()->children == p;
    EXPECT_EQ(p->own_bytes, p_first ? 100000u : 0u);
    EXPECT_EQ(q->own_bytes, p_first ? 7000u : 107000u);
    EXPECT_EQ(r->own_bytes, 3000u) << "the name in r comes after those in p and q";
    EXPECT_EQ(p->own_files + q->own_files + r->own_files, 6u) << "every name stays a file";
    EXPECT_EQ(tree.get()->tree_bytes, 110000u);
    EXPECT_EQ(tree.get()->tree_alloc,
              (uint64_t)(st_f.st_blocks + st_twin.st_blocks + st_solo.st_blocks) * 512);
    EXPECT_TRUE(sums_hold(tree.get()));
    EXPECT_EQ(tree.get()->tree_alloc + directory_sizes(host_of("hard"), false),
              du_bytes(host_of("hard"), false));
    EXPECT_EQ(tree.get()->tree_bytes + directory_sizes(host_of("hard"), true),
              du_bytes(host_of("hard"), true));
}

TEST(PfadLesen, MoreThan65536SubdirectoriesInDirectoryOrder)
{
    const int count = 70000;
    make_dir("wide");
    int dir = open(host_of("wide").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(mkdirat(dir, std::to_string(i).c_str(), 0755), 0);
    close(dir);
    make_file("wide/69999/last", 10);
    Scanned tree("wide");
    ASSERT_NE(tree.get(), nullptr);
    ASSERT_EQ(tree.get()->child_count, (uint32_t)count);
    HostFigures f = host_figures(host_of("wide"));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(tree.get()->children[i].name, f.subdirs[i]);
    EXPECT_EQ(tree.get()->tree_bytes, 10u);
    EXPECT_EQ(child_named(tree.get(), "69999")->own_files, 1u);
}

// Makes a chain of `depth` directories named `name` below rel, one file at the bottom.
static void make_chain(const std::string& rel, int depth, const std::string& name)
{
    make_dir(rel);
    int fd = open(host_of(rel).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    int file = openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "12345", 5), 5);
    close(file);
    close(fd);
}

TEST(PfadLesen, PathsLongerThan4096Bytes)
{
    const std::string name(200, 'L');
    make_chain("long", 25, name);
    Scanned tree("long");
    ASSERT_NE(tree.get(), nullptr);
    EXPECT_EQ(tree.get()->tree_files, 1u);
    EXPECT_EQ(tree.get()->tree_bytes, 5u);
    std::string path = program_of("long");
    const DirNode* n = tree.get();
    for (int i = 0; i < 25; ++i) {
        path += "\\" + name;
        n = child_named(n, name);
        ASSERT_NE(n, nullptr) << i;
    }
    EXPECT_GT(path.size(), 4096u);
    EXPECT_EQ(n->own_bytes, 5u);
    std::string full;
    EXPECT_EQ(find_node(path.c_str(), tree.get(), &full), n);
    EXPECT_EQ(full, path);
}

TEST(PfadLesen, TenThousandLevelsScannedSearchedAndFreed)
{
    const int depth = 10000;
    make_chain("deep", depth, "d");
    DirNode* root = Pfad_Lesen(program_of("deep").c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tree_files, 1u);
    EXPECT_EQ(root->tree_bytes, 5u);
    const DirNode* n = root;
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(n->child_count, 1u) << i;
        n = n->children;
        ASSERT_EQ(n->tree_files, 1u);
    }
    EXPECT_EQ(n->own_files, 1u);
    tree_root.store(std::make_shared<DirTree>(root));
    std::string path = program_of("deep");
    for (int i = 0; i < depth; ++i)
        path += "\\d";
    LONG count = 0;
    DirEntry* entries = nullptr;
    ASSERT_EQ(liefere_Ausgabedaten(path.c_str(), &count, &entries), 1);
    EXPECT_EQ(entries[0].name, path);
    EXPECT_EQ(entries[0].own_bytes, 5u);
    delete[] entries;
    tree_root.store(nullptr);  // frees the chain without recursion
}

TEST(PfadLesen, AMissingDirectoryIsANodeWithZeroFigures)
{
    trace_on = 0;
    Scanned tree("not_there");
    ASSERT_NE(tree.get(), nullptr);
    EXPECT_EQ(tree.get()->tree_files, 0u);
    EXPECT_EQ(tree.get()->child_count, 0u);
    EXPECT_STREQ(tree.get()->name, "T:\\not_there");
}

TEST(PfadLesen, EmptyDirectoryHasZeroFigures)
{
    make_dir("void");
    Scanned tree("void");
    ASSERT_NE(tree.get(), nullptr);
    EXPECT_EQ(tree.get()->tree_files + tree.get()->tree_alloc + tree.get()->child_count, 0u);
}

TEST(Progress, IntegerPercentages)
{
    struct Case {
        uint64_t seen, used;
        USHORT percent;
    } cases[] = {
        {0, 0, 100},
        {5, 0, 100},
        {0, 1000, 0},
        {999, 1000, 99},
        {1000, 1000, 100},
        {1500, 1000, 150},
        {UINT64_MAX, UINT64_MAX, 100},
        {UINT64_MAX / 2, UINT64_MAX, 49},
        {UINT64_MAX, 1, 0xFFFF},
        {uint64_t(5) << 40, uint64_t(10) << 40, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_of(c.seen, c.used), c.percent) << c.seen << "/" << c.used;
}

TEST(DriveUsedBytes, MatchesTheFileSystemQuery)
{
    // T: may be an empty memory file system, whose used space is then truly 0.
    make_file("used-bytes", 1 << 16);
    FSALLOCATE fsa;
    ASSERT_EQ(DosQueryFSInfo(20, FSIL_ALLOC, &fsa, sizeof fsa), 0u);
    EXPECT_EQ(drive_used_bytes(20),
              (uint64_t)fsa.cbSector * fsa.cSectorUnit * (fsa.cUnit - fsa.cUnitFree));
    EXPECT_GT(drive_used_bytes(20), 0u);
    EXPECT_EQ(drive_used_bytes(25), 0u) << "Y: is no drive";
}

// The heap in use once every thread the scans started has ended, past the wait for it at the
// end of a scan: its buffers and caches are handed back and its arena is free for the next.
static size_t heap_in_use_alone(size_t threads)
{
    EXPECT_TRUE(wait_until([&] { return threads_now() <= threads; }, 60000))
        << threads_now() << " threads, " << threads << " before the scans";
    return mallinfo2().uordblks;
}

// Heap in use by a tree, per directory, for a tree built by `make` under rel.
static double bytes_per_directory(const std::string& rel, uint64_t directories)
{
    size_t alone = threads_now();
    // A first scan on the most threads makes every arena a later scan's threads take (how many
    // join for a cold cache goes by the device's reads) and the buffers that live on.
    Scan_Threads = kMostScanThreads;
    free_tree(Pfad_Lesen(program_of(rel).c_str()));
    Scan_Threads = 0;
    size_t before = heap_in_use_alone(alone);
    DirNode* root = Pfad_Lesen(program_of(rel).c_str());
    size_t after = heap_in_use_alone(alone);
    EXPECT_NE(root, nullptr);
    free_tree(root);
    // What a scan leaves behind (caches of the search) does not grow from scan to scan.
    size_t once = heap_in_use_alone(alone);
    for (int i = 0; i < 3; ++i)
        free_tree(Pfad_Lesen(program_of(rel).c_str()));
    EXPECT_LE(heap_in_use_alone(alone), once + 16384) << "a tree is " << after - before << " bytes";
    return double(after - before) / double(directories);
}

TEST(PfadLesen, UnderAHundredBytesPerDirectoryBesideItsName)
{
    // Names of 9 bytes and a NUL; wide directories share one block per parent, a chain
    // needs one block per directory.
    if (mallinfo2().uordblks == 0) GTEST_SKIP() << "the heap is not the C library's (a sanitizer)";
    make_dir("mem/wide");
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 250; ++j) {
            char name[64];
            std::snprintf(name, sizeof name, "mem/wide/dir_%05d/dir_%05d", i, j);
            make_dir(name);
        }
    double wide = bytes_per_directory("mem/wide", 40 + 40 * 250 + 1);
    make_chain("mem/chain", 3000, "dir_00000");
    double chain = bytes_per_directory("mem/chain", 3001);
    std::printf("heap per directory: wide %.1f, chain %.1f bytes (names of 10 bytes)\n", wide,
                chain);
    EXPECT_LT(wide, 100.0 + 10);
    EXPECT_LT(chain, 100.0 + 10);
}
