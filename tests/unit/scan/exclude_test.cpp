// What a scan leaves out: names anywhere, paths below the drive's root, cache directories;
// the figures of every directory equal those of the same tree without the left-out parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "scan/exclude.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "tests/unit/scan/scan_fixture.h"

namespace {
struct Tree {
    std::unique_ptr<DirNode, void (*)(DirNode*)> root{nullptr, free_tree};
    uint64_t left_dirs = 0, left_files = 0;
};

// A scan as the measuring thread makes it, with these patterns stored and these threads.
Tree scan_with(const std::string& rel, const std::vector<std::string>& patterns, bool caches,
               unsigned threads)
{
    {
        std::lock_guard<std::mutex> hold(exclude_lock);
        Exclude_Patterns = patterns;
        Exclude_Run.clear();
    }
    Exclude_Caches = caches;
    Scan_Threads = threads;
    Tree t;
    ExcludeScope scope;
    t.root.reset(Pfad_Lesen(program_of(rel).c_str()));
    t.left_dirs = walk_left_dirs;
    t.left_files = walk_left_files;
    return t;
}

void make_dir_of(const std::string& rel)
{
    make_dir(rel.substr(0, rel.rfind('/')));
}

void write_file(const std::string& rel, const std::string& text)
{
    make_dir_of(rel);
    std::ofstream(host_of(rel), std::ios::binary) << text;
}

void put_file(const std::string& rel, size_t bytes)
{
    make_dir_of(rel);
    make_file(rel, bytes);
}

// Node for node: the same names in the same order, the same figures, own and of the tree.
void expect_same_tree(const DirNode* got, const DirNode* want, const std::string& where)
{
    EXPECT_EQ(got->own_alloc, want->own_alloc) << where;
    EXPECT_EQ(got->own_bytes, want->own_bytes) << where;
    EXPECT_EQ(got->own_files, want->own_files) << where;
    EXPECT_EQ(got->tree_alloc, want->tree_alloc) << where;
    EXPECT_EQ(got->tree_bytes, want->tree_bytes) << where;
    EXPECT_EQ(got->tree_files, want->tree_files) << where;
    ASSERT_EQ(got->child_count, want->child_count) << where;
    for (uint32_t i = 0; i < got->child_count; ++i) {
        ASSERT_STREQ(got->children[i].name, want->children[i].name) << where;
        expect_same_tree(&got->children[i], &want->children[i],
                         where + "\\" + got->children[i].name);
    }
}

// The tree the cases leave parts of out. Three CACHEDIR.TAGs: a good one, one whose signature
// is wrong in its last digit, one cut short; and a link to a good one, which is not followed.
void make_fixture()
{
    static bool made = false;
    if (made) return;
    made = true;
    put_file("ex/top.txt", 1000);
    put_file("ex/build/out.o", 5000);
    put_file("ex/build/keep.c", 300);
    put_file("ex/src/main.c", 2000);
    put_file("ex/src/main.o", 4000);
    put_file("ex/src/node_modules/lib/x.js", 7000);
    put_file("ex/src/deep/build/y", 100);
    put_file("ex/src/deep/build.txt", 150);
    put_file("ex/src/top.txt", 10);
    std::string good = cache_tag_signature;
    write_file("ex/cache_good/CACHEDIR.TAG", good + "\n# made by a test\n");
    put_file("ex/cache_good/data", 9000);
    write_file("ex/cache_bad/CACHEDIR.TAG", good.substr(0, 42) + "6\n");
    put_file("ex/cache_bad/data", 8000);
    write_file("ex/cache_short/CACHEDIR.TAG", good.substr(0, 30));
    make_dir("ex/cache_link");
    ASSERT_EQ(symlink("../cache_good/CACHEDIR.TAG", host_of("ex/cache_link/CACHEDIR.TAG").c_str()),
              0);
    put_file("ex/back\\slash.log", 70);
}

struct Case {
    const char* what;
    std::vector<std::string> patterns;
    bool caches;
    std::vector<std::string> gone;  // what the same tree lacks, below ex/
    uint64_t left_dirs, left_files;
};

const Case cases[] = {
    {"a name anywhere, directory", {"node_modules"}, false, {"src/node_modules"}, 1, 0},
    {"a name anywhere, files", {"*.o"}, false, {"build/out.o", "src/main.o"}, 0, 2},
    {"a name at two depths", {"build"}, false, {"build", "src/deep/build"}, 2, 0},
    {"a plain name that is a file and a directory's prefix",
     {"top.txt"},
     false,
     {"top.txt", "src/top.txt"},
     0,
     2},
    {"a path below the drive's root", {"/ex/build"}, false, {"build"}, 1, 0},
    {"a path without the leading slash",
     {"ex/src/deep/*"},
     false,
     {"src/deep/build", "src/deep/build.txt"},
     1,
     1},
    {"a path pattern never matches at another depth", {"ex/*.o"}, false, {}, 0, 0},
    {"a trailing slash: directories only", {"build*/"}, false, {"build", "src/deep/build"}, 2, 0},
    {"a pattern ending in a star", {"*ee*"}, false, {"src/deep", "build/keep.c"}, 1, 1},
    {"a bracket and a class", {"[mn]ain.[[:lower:]]"}, false, {"src/main.c", "src/main.o"}, 0, 2},
    {"a backslash in a name, escaped in the pattern",
     {"back\\\\slash.*"},
     false,
     {"back\\slash.log"},
     0,
     1},
    {"only the cache with the good signature", {}, true, {"cache_good"}, 1, 0},
    {"several at once",
     {"*.o", "/ex/src/node_modules", "deep"},
     true,
     {"build/out.o", "src/main.o", "src/node_modules", "src/deep", "cache_good"},
     3,
     2},
    {"a bad pattern stored is passed over",
     {"[oops", "*.c"},
     false,
     {"build/keep.c", "src/main.c"},
     0,
     2},
};
}  // namespace

// Each case against a copy of the tree with the left-out parts removed, on one thread and on
// several: every directory, the root's ancestors of the gaps included, has the same figures.
TEST(Exclusions, FiguresEqualAScanOfTheTreeWithoutTheLeftOutParts)
{
    make_fixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bare = std::string("bare_") + std::to_string(&c - cases);
        std::string cmd = "cp -a '" + host_of("ex") + "' '" + host_of(bare) + "'";
        for (const std::string& g : c.gone)
            cmd += " && rm -rf '" + host_of(bare + "/" + g) + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Tree want = scan_with(bare, {}, false, 1);
        ASSERT_NE(want.root, nullptr);
        EXPECT_EQ(want.left_dirs + want.left_files, 0u);
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            Tree got = scan_with("ex", c.patterns, c.caches, threads);
            ASSERT_NE(got.root, nullptr);
            expect_same_tree(got.root.get(), want.root.get(), "T:\\ex");
            EXPECT_EQ(got.left_dirs, c.left_dirs);
            EXPECT_EQ(got.left_files, c.left_files);
        }
    }
}

// Patterns that match every entry of the drive's root leave the root alone, empty.
TEST(Exclusions, PatternsOnTheDriveRootsEntriesLeaveAnEmptyRoot)
{
    make_fixture();
    make_file("rootfile", 500);
    for (const char* pattern : {"/*", "*"}) {
        SCOPED_TRACE(pattern);
        for (unsigned threads : {1u, 4u}) {
            Tree got = scan_with("", {pattern}, false, threads);
            ASSERT_NE(got.root, nullptr);
            EXPECT_EQ(got.root->child_count, 0u);
            EXPECT_EQ(got.root->tree_files, 0u);
            EXPECT_EQ(got.root->tree_alloc, 0u);
            EXPECT_GE(got.left_dirs, 1u);
            EXPECT_EQ(got.left_files, 1u);
        }
    }
    // A root's entry by its path: the rest of the drive is scanned as before.
    Tree all = scan_with("", {}, false, 1);
    Tree got = scan_with("", {"/rootfile"}, false, 1);
    struct stat st;
    ASSERT_EQ(lstat(host_of("rootfile").c_str(), &st), 0);
    EXPECT_EQ(got.root->tree_alloc + (uint64_t)st.st_blocks * 512, all.root->tree_alloc);
    EXPECT_EQ(got.root->tree_files + 1, all.root->tree_files);
    EXPECT_EQ(got.root->child_count, all.root->child_count);
}

TEST(Exclusions, NothingIsLeftOutWithoutPatternsOrCaches)
{
    make_fixture();
    Tree got = scan_with("ex", {}, false, 4);
    EXPECT_EQ(walk_exclusions(), nullptr);
    EXPECT_EQ(got.root->tree_files, 16u);  // the link is a file of its own
    EXPECT_EQ(got.left_dirs + got.left_files, 0u);
}

TEST(ExcludePatternError, NamesWhatIsWrong)
{
    struct {
        const char* pattern;
        const char* reason;  // null: usable
    } table[] = {
        {"*.o", nullptr},        {"node_modules", nullptr},
        {"/ex/build/", nullptr}, {"[!a-z]x", nullptr},
        {"[]]", nullptr},        {"a\\[b", nullptr},
        {"", "leeres Muster"},   {"//", "leeres Muster"},
        {"[abc", "[ ohne ]"},    {"x[", "[ ohne ]"},
        {"abc\\", "\\ am Ende"}, {"[[:letters:]]", "unbekannte Zeichenklasse"},
    };
    for (const auto& row : table) {
        const char* got = exclude_pattern_error(row.pattern);
        if (!row.reason)
            EXPECT_EQ(got, nullptr) << row.pattern << ": " << got;
        else
            EXPECT_STREQ(got, row.reason) << row.pattern;
    }
}

// The profile's value: patterns with their NULs; a bad one or a cut-off one is dropped.
TEST(ExcludePatterns, PackAndUnpack)
{
    std::vector<std::string> patterns = {"*.o", "/ex/build", "node_modules/"};
    std::string packed = pack_patterns(patterns);
    EXPECT_EQ(packed.size(), 4u + 10u + 14u);
    EXPECT_EQ(unpack_patterns(packed.data(), packed.size()), patterns);
    std::string odd = std::string("[bad\0good\0cut", 13);
    EXPECT_EQ(unpack_patterns(odd.data(), odd.size()), std::vector<std::string>{"good"});
}
