// Extraction of one directory's figures and the path lookup behind it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "shell/globals.h"
#include "tests/unit/chart/tree_fixture.h"
#include "tests/unit/scan/scan_fixture.h"

// Scans rel and publishes it as the last completed scan.
static void publish(const std::string& rel)
{
    DirNode* root = Pfad_Lesen(program_of(rel).c_str());
    // A failure returns from this helper only: the calling test goes on, with whatever tree was
    // published before.
    ASSERT_NE(root, nullptr);
    tree_root.store(std::make_shared<DirTree>(root));
}

// Owns the record array for the length of a test. It must not be copied, as both copies would
// delete the same array.
struct Extraction {
    // Starts at a value that is no valid count, so a call that leaves it untouched is not mistaken
    // for an empty result of 0.
    LONG count = -1;
    DirEntry* entries = nullptr;
    explicit Extraction(const std::string& path)
    {
        liefere_Ausgabedaten(path.c_str(), &count, &entries);
    }
    ~Extraction() { delete[] entries; }
};

TEST(LiefereAusgabedaten, NothingBeforeTheFirstScan)
{
    // Drops a tree that an earlier test may have published, so the result does not depend on the
    // order of the tests.
    tree_root.store(nullptr);
    Extraction e("C:");
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.entries, nullptr);
}

TEST(LiefereAusgabedaten, RecordZeroIsTheDirectoryThenItsSubdirectoriesInOrder)
{
    make_dir("ex/zeta/inner");
    make_dir("ex/alpha");
    make_dir("ex/mid");
    make_file("ex/own", 1000);
    make_file("ex/zeta/z", 2000);
    make_file("ex/zeta/inner/i", 3000);
    make_file("ex/alpha/a", 4000);
    publish("ex");
    Extraction e("T:\\ex");
    // The expected order is read from the host directory, not taken from the order of creation or
    // the alphabet: record i belongs to subdirs[i - 1].
    HostFigures f = host_figures(host_of("ex"));
    ASSERT_EQ(e.count, 4);
    EXPECT_EQ(e.entries[0].name, "T:\\ex");
    EXPECT_EQ(e.entries[0].own_bytes, 1000u);
    // 1000 + 2000 + 3000 + 4000 from four files, of which only the first lies directly in ex.
    EXPECT_EQ(e.entries[0].tree_bytes, 10000u);
    EXPECT_EQ(e.entries[0].own_files, 1u);
    EXPECT_EQ(e.entries[0].tree_files, 4u);
    for (int i = 1; i < 4; ++i) {
        const DirEntry& d = e.entries[i];
        EXPECT_EQ(d.name, "T:\\ex\\" + f.subdirs[i - 1]);
        HostFigures own = host_figures(host_of("ex/" + f.subdirs[i - 1]));
        EXPECT_EQ(d.own_alloc, own.alloc);
        EXPECT_EQ(d.own_bytes, own.bytes);
        EXPECT_EQ(d.own_files, own.files);
        // The chart's fields start empty.
        EXPECT_EQ(d.name_width + d.size_width + d.percent_width, 0);
        EXPECT_EQ(d.size_text[0] + d.percent_text[0], 0);
    }
    // Looked up by name, since zeta's place among the records depends on the directory's order.
    const DirEntry* zeta = nullptr;
    for (int i = 1; i < 4; ++i)
        if (e.entries[i].name == "T:\\ex\\zeta") zeta = &e.entries[i];
    ASSERT_NE(zeta, nullptr);
    EXPECT_EQ(zeta->own_bytes, 2000u);
    // Its own 2000 and the 3000 of inner, which has no record of its own here because only direct
    // subdirectories are listed.
    EXPECT_EQ(zeta->tree_bytes, 5000u);
    EXPECT_EQ(zeta->tree_files, 2u);

    Extraction leaf("T:\\ex\\zeta\\inner");
    ASSERT_EQ(leaf.count, 1) << "a directory without subdirectories gives record 0 alone";
    EXPECT_EQ(leaf.entries[0].tree_bytes, 3000u);
}

TEST(FindNode, ExactSpellingFirstThenIgnoringAsciiCase)
{
    // Foo and foo hold different subdirectories, so the node found below them shows which branch
    // the lookup took. The host file system must tell the two names apart.
    make_dir("case/Foo/sub");
    make_dir("case/foo/only_lower");
    make_dir("case/BAR/x");
    make_dir("case/\xC3\x84rger");  // non-ASCII letters compare as bytes
    publish("case");
    // Holds the tree for the whole test; root, Foo, foo and the nodes in the table are plain
    // pointers into it.
    std::shared_ptr<const DirTree> tree = tree_root.load();
    const DirNode* root = tree->root;
    const DirNode* Foo = child_named(root, "Foo");
    const DirNode* foo = child_named(root, "foo");
    // Which of Foo and foo comes first is the directory's order.
    const DirNode* first = nullptr;
    // A request for FOO matches neither spelling exactly, so the earlier child is expected to win.
    for (uint32_t i = 0; i < root->child_count; ++i)
        if (&root->children[i] == Foo || &root->children[i] == foo) {
            first = &root->children[i];
            break;
        }
    struct Case {
        const char* path;
        const DirNode* node;
        const char* full;
    } cases[] = {
        {"T:\\case", root, "T:\\case"},
        {"t:\\CASE", root, "T:\\case"},
        {"T:\\case\\Foo", Foo, "T:\\case\\Foo"},
        {"T:\\case\\foo", foo, "T:\\case\\foo"},
        {"T:\\case\\FOO", first, first == Foo ? "T:\\case\\Foo" : "T:\\case\\foo"},
        {"T:\\case\\FOO\\only_lower", child_named(foo, "only_lower"), "T:\\case\\foo\\only_lower"},
        {"t:\\case\\fOO\\SUB", child_named(Foo, "sub"), "T:\\case\\Foo\\sub"},
        {"T:\\case\\bar\\X", child_named(child_named(root, "BAR"), "x"), "T:\\case\\BAR\\x"},
        {"T:\\case\\\xC3\x84rger", child_named(root, "\xC3\x84rger"), "T:\\case\\\xC3\x84rger"},
        {"T:\\case\\\xC3\xA4rger", nullptr, ""},
        {"T:\\case\\", nullptr, ""},
        {"T:\\case\\\\Foo", nullptr, ""},
        {"T:\\cas", nullptr, ""},
        {"T:\\casex", nullptr, ""},
        {"T:\\case\\Foo\\sub\\nope", nullptr, ""},
        // No exact match below Foo; ignoring case, foo holds it.
        {"T:\\case\\Foo\\only_lower", child_named(foo, "only_lower"), "T:\\case\\foo\\only_lower"},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string full;
        EXPECT_EQ(find_node(c.path, root, &full), c.node) << c.path;
        // The full path is compared only on a hit; what a failed lookup leaves in it is not laid
        // down here.
        if (c.node) {
            EXPECT_EQ(full, c.full) << c.path;
        }
    }
    Extraction e("t:\\case\\bar");
    ASSERT_EQ(e.count, 2);
    EXPECT_EQ(e.entries[0].name, "T:\\case\\BAR") << "names come from the tree, not the request";
    EXPECT_EQ(e.entries[1].name, "T:\\case\\BAR\\x");
}

TEST(LiefereAusgabedaten, NamesOfAnyBytesComeOutWhole)
{
    // Host name first, then the name the program shows. Only the backslash differs, as it
    // separates the parts of a program path: it becomes EF 81 9C, the UTF-8 form of U+F05C.
    // Invalid UTF-8 and percent signs have to come through unchanged.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"with space", "with space"},
        {"100%s %d", "100%s %d"},
        {"back\\slash", "back\xEF\x81\x9Cslash"},
        {"bad\xFF\xFEutf8", "bad\xFF\xFEutf8"},
        {"new\nline", "new\nline"},
        {"dots.in.the.name", "dots.in.the.name"},
        {".leading", ".leading"},
    };
    for (const auto& [host, program] : names) {
        // Each name serves for a directory and for the one file in it, so the tree holds exactly
        // as many files as there are names.
        make_dir("odd/" + host);
        make_file("odd/" + host + "/" + host, 111);
    }
    publish("odd");
    Extraction all("T:\\odd");
    ASSERT_EQ(all.count, (LONG)names.size() + 1);
    EXPECT_EQ(all.entries[0].tree_files, names.size());
    for (const auto& [host, program] : names) {
        const std::string path = "T:\\odd\\" + program;
        // The place of a record is the directory's order, so the name is searched for among all of
        // them after record 0.
        bool listed = false;
        for (LONG i = 1; i < all.count; ++i)
            listed |= all.entries[i].name == path;
        EXPECT_TRUE(listed) << path;
        // The listed path goes back in as a request, which shows that a name that was handed out
        // also leads back to its directory.
        Extraction one(path);
        ASSERT_EQ(one.count, 1) << path;
        EXPECT_EQ(one.entries[0].name, path);
        EXPECT_EQ(one.entries[0].own_bytes, 111u) << path;
    }
}

// A directory big enough that its records are filled in parts on several threads: every record
// in its place, whole, as the view of the same directory reads it.
TEST(LiefereAusgabedaten, AHugeDirectoryComesOutWholeAndInOrder)
{
    const int subdirs = 300001;
    std::vector<FixtureDir> children;
    children.reserve(subdirs);
    // The figures follow from the index, so a swapped or skipped record shows: child 10 has 5120
    // allocated bytes, 10 bytes and 3 files, and must come out as record 11.
    for (int i = 0; i < subdirs; i++)
        children.push_back(fixture_leaf("sub" + std::to_string(i), 512ull * i, i, i % 7));
    publish_fixture(fixture_dir("T:", 100, 50, 1, {fixture_dir("wide", 4096, 10, 2, children)}));
    Extraction e("t:\\WIDE");
    DirView view;
    // The view counts the directory itself as well, so its indices match those of the records and
    // both can be compared entry by entry.
    ASSERT_EQ(view_Ausgabedaten("t:\\WIDE", &view), subdirs + 1);
    ASSERT_EQ(e.count, subdirs + 1);
    EXPECT_EQ(e.entries[0].name, "T:\\wide");
    EXPECT_EQ(e.entries[0].own_alloc, 4096u);
    EXPECT_EQ(view.path, "T:\\wide");
    for (int i = 1; i <= subdirs; i++) {
        const DirEntry& d = e.entries[i];
        // Assertions that stop at the first mismatch, as one shifted record would otherwise report
        // hundreds of thousands of failures.
        ASSERT_EQ(d.name, "T:\\wide\\sub" + std::to_string(i - 1)) << i;
        ASSERT_EQ(d.name, view.entry_path(i));
        ASSERT_EQ(d.tree_alloc, 512ull * (i - 1));
        ASSERT_EQ(d.tree_bytes, uint64_t(i - 1));
        ASSERT_EQ(d.own_files, uint64_t((i - 1) % 7));
        ASSERT_EQ(d.size_text[0] + d.change_text[0], 0);
    }
    clear_fixture();
}
