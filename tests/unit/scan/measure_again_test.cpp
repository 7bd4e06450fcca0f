// Measuring one directory again: the tree a scan of the drive would give, built from the old
// one by sharing what did not change; a vanished directory taken out; requests through messen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "scan/findings.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "tests/unit/scan/messen_fixture.h"
#include "tests/unit/scan/scan_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drive T:\ma with a directory measured again (big), one beside it (other) and a deep one.
class MeasureAgain : public ::testing::TestWithParam<ULONG> {
  protected:
    void SetUp() override
    {
        fs::remove_all(host_of("ma"));
        make_dir("ma/big/one/two");
        make_dir("ma/big/gone");
        make_dir("ma/other/deep");
        make_file("ma/top", 1000);
        make_file("ma/big/one/f", 5000);
        make_file("ma/big/one/two/g", 7000);
        make_file("ma/big/gone/h", 3000);
        make_file("ma/other/deep/k", 9000);
        Scan_Threads = GetParam();
        publish_scan();
    }
    void TearDown() override { Scan_Threads = 0; }
    static void publish_scan() { tree_root.store(std::make_shared<DirTree>(scan())); }
    static DirNode* scan() { return Pfad_Lesen(program_of("ma").c_str()); }
    static const DirNode* at(const DirTree& tree, const std::string& rel)
    {
        return find_node(program_of(rel).c_str(), tree.root, nullptr);
    }
};

// The largest files as the dialog lists them: size, directory and name, one a line.
std::string listed(const ScanFindings& f)
{
    std::string text;
    for (const LargeFile& file : f.largest)
        text += std::to_string(file.alloc) + " " + file.dir_path + "\\" + file.name + "\n";
    return text;
}

}  // namespace

// The largest files after a directory was measured again are those a scan of the drive finds,
// each in its directory of the new tree; the types stay the scan's.
TEST_P(MeasureAgain, TheLargestFilesFollowWhatWasMeasuredAgain)
{
    {
        FindingsScope finding;
        auto tree = std::make_shared<DirTree>(scan());
        publish_findings(finding.take(tree));
        tree_root.store(tree);
    }
    std::shared_ptr<const ScanFindings> before = load_findings();
    make_file("ma/big/one/new", 12000);
    fs::remove(host_of("ma/big/one/f"));
    fs::remove_all(host_of("ma/big/gone"));
    ASSERT_EQ(measure_again(program_of("ma/big")), 0u);
    std::shared_ptr<const ScanFindings> after = load_findings();
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after, before);
    EXPECT_EQ(after->tree, tree_root.load());
    FindingsScope finding;
    auto whole = std::make_shared<DirTree>(scan());
    std::shared_ptr<ScanFindings> fresh = finding.take(whole);
    EXPECT_EQ(listed(*after), listed(*fresh));
    EXPECT_NE(listed(*after).find("ma\\big\\one\\new"), std::string::npos) << listed(*after);
    for (const LargeFile& file : after->largest)
        EXPECT_EQ(file.dir, find_node(file.dir_path.c_str(), after->tree->root, nullptr))
            << file.name;
    EXPECT_EQ(after->types.size(), before->types.size());
    publish_findings(nullptr);
}

// A full list loses what lay in a removed directory and ends at its former smallest file: the
// files past it were never kept, so one of them could belong before the next kept.
TEST(FindingsWithSubtree, AFullListEndsAtItsFormerSmallestFile)
{
    auto old = std::make_shared<ScanFindings>();
    for (size_t k = 0; k < kLargestKept; k++)
        old->largest.push_back({"f" + std::to_string(k), nullptr, k < 10 ? "T:\\gone" : "T:\\kept",
                                100000 - k, 100000 - k, 0});
    auto tree = std::make_shared<DirTree>(nullptr);
    EXPECT_EQ(findings_with_subtree(old, "T:\\gone", nullptr, tree), old) << "no tree, no change";
    DirNode* root = new_root("T:");
    ASSERT_NE(root, nullptr);
    tree = std::make_shared<DirTree>(root);
    auto again = std::make_shared<ScanFindings>();
    again->largest.push_back({"back", nullptr, "T:\\gone\\sub", 99999, 99999, 0});
    again->largest.push_back({"small", nullptr, "T:\\gone", 50, 50, 0});
    std::shared_ptr<const ScanFindings> f =
        findings_with_subtree(old, "T:\\gone", again.get(), tree);
    ASSERT_EQ(f->largest.size(), kLargestKept - 10 + 1);
    EXPECT_EQ(f->largest[0].name, "back");
    EXPECT_EQ(f->largest[1].name, "f10");
    EXPECT_EQ(f->largest.back().name, "f" + std::to_string(kLargestKept - 1));
    EXPECT_EQ(f->tree, tree);
    // "T:\gone2" is not below "T:\gone".
    old->largest[0].dir_path = "T:\\gone2";
    f = findings_with_subtree(old, "T:\\gone", nullptr, tree);
    EXPECT_EQ(f->largest.size(), kLargestKept - 9);
    EXPECT_EQ(f->largest[0].name, "f0");
}

TEST_P(MeasureAgain, AfterFilesWereAddedAndRemovedTheTreeEqualsAScanOfTheDrive)
{
    std::shared_ptr<const DirTree> before = tree_root.load();
    make_file("ma/big/one/new", 12000);
    make_dir("ma/big/one/two/fresh");
    make_file("ma/big/one/two/fresh/x", 2000);
    fs::remove(host_of("ma/big/one/f"));
    fs::remove_all(host_of("ma/big/gone"));
    // A change beside the measured directory is not seen: it was not measured again.
    make_file("ma/other/unseen", 4000);
    ASSERT_EQ(measure_again(program_of("ma/big")), 0u);
    EXPECT_EQ(drive_used, at(*before, "ma/big")->tree_alloc) << "progress against the former";

    std::shared_ptr<const DirTree> after = tree_root.load();
    ASSERT_NE(after, before);
    fs::remove(host_of("ma/other/unseen"));
    DirNode* whole = scan();
    expect_same_tree(whole, after->root);
    EXPECT_TRUE(sums_hold(after->root));
    free_tree(whole);
    // What did not change is the old tree's own block; the old tree is whole for its readers.
    EXPECT_EQ(at(*after, "ma/other")->children, at(*before, "ma/other")->children);
    EXPECT_NE(at(*after, "ma/big")->children, at(*before, "ma/big")->children);
    EXPECT_EQ(at(*before, "ma/big")->tree_bytes, 15000u);
    EXPECT_NE(at(*before, "ma/big/gone"), nullptr);
    before.reset();
    EXPECT_EQ(at(*after, "ma/other/deep")->tree_bytes, 9000u) << "kept when the old tree went";
}

TEST_P(MeasureAgain, AVanishedDirectoryIsTakenOutAndItsAncestorsCorrected)
{
    fs::remove_all(host_of("ma/big/one"));
    ASSERT_EQ(measure_again(program_of("ma/big/one")), 0u);
    std::shared_ptr<const DirTree> after = tree_root.load();
    EXPECT_EQ(at(*after, "ma/big/one"), nullptr);
    DirNode* whole = scan();
    expect_same_tree(whole, after->root);
    free_tree(whole);
    EXPECT_EQ(after->root->tree_bytes, 1000u + 3000u + 9000u);
}

TEST_P(MeasureAgain, HardLinksCountOnceWithinWhatWasMeasuredAgain)
{
    make_file("ma/big/one/two/linked", 8000);
    ASSERT_EQ(link(host_of("ma/big/one/two/linked").c_str(), host_of("ma/big/gone/alias").c_str()),
              0);
    ASSERT_EQ(measure_again(program_of("ma/big")), 0u);
    std::shared_ptr<const DirTree> after = tree_root.load();
    EXPECT_EQ(at(*after, "ma/big")->tree_bytes, 5000u + 7000u + 3000u + 8000u);
    EXPECT_EQ(at(*after, "ma/big")->tree_files, 5u) << "the other name is a file of 0 bytes";
    DirNode* whole = scan();
    expect_same_tree(whole, after->root);
    free_tree(whole);
}

TEST_P(MeasureAgain, TheRootMeasuredAgainIsAScanAndNeverTakenOut)
{
    make_file("ma/more", 6000);
    ASSERT_EQ(measure_again(program_of("ma")), 0u);
    EXPECT_EQ(tree_root.load()->root->tree_bytes, 1000u + 15000u + 9000u + 6000u);
    const DirNode* root = tree_root.load()->root;
    EXPECT_EQ(graft_tree(root, program_of("ma").c_str(), nullptr), nullptr);
    EXPECT_EQ(graft_tree(root, program_of("ma/nowhere").c_str(), nullptr), nullptr);
    EXPECT_EQ(measure_again(program_of("ma/nowhere")), (APIRET)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(tree_root.load()->root, root);
}

TEST_P(MeasureAgain, ATreeReadFromAFileIsNotMeasuredAgain)
{
    tree_root.store(std::make_shared<DirTree>(scan(), true));
    const DirNode* root = tree_root.load()->root;
    make_file("ma/big/more", 6000);
    EXPECT_EQ(measure_again(program_of("ma/big")), (APIRET)ERROR_ACCESS_DENIED);
    EXPECT_EQ(tree_root.load()->root, root);
}

INSTANTIATE_TEST_SUITE_P(Threads, MeasureAgain, ::testing::Values(1u, 4u),
                         [](const auto& info) { return "threads" + std::to_string(info.param); });

TEST_F(Messen, AskedToMeasureAgainItDoesSoWithoutAScanOfTheDrive)
{
    ASSERT_EQ(DosPostEventSem(sem_messen), 0u);
    ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u);
    ASSERT_TRUE(settled());
    torte_posts();
    std::shared_ptr<const DirTree> before = tree_root.load();
    make_file("msn/c/more", 2500);
    make_file("msn/a/b/unseen", 500);
    ask_measure_again(program_of("msn\\c"));
    ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u);
    ASSERT_TRUE(settled());
    std::shared_ptr<const DirTree> after = tree_root.load();
    EXPECT_EQ(after->root->tree_bytes, 7000u + 2500u);
    const DirNode* a_before = find_node(program_of("msn/a").c_str(), before->root, nullptr);
    const DirNode* a_after = find_node(program_of("msn/a").c_str(), after->root, nullptr);
    EXPECT_EQ(a_after->children, a_before->children) << "no scan of the drive ran";
    EXPECT_EQ(torte_posts(), 1u);
}

TEST_F(Messen, AScanAskedBesideAMeasureAgainStillRuns)
{
    ASSERT_EQ(DosPostEventSem(sem_messen), 0u);
    ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u);
    ASSERT_TRUE(settled());
    make_file("msn/a/b/seen", 500);
    dos_hook_findfirst_block("gate");
    DosPostEventSem(sem_messen);
    ASSERT_TRUE(wait_until([] { return dos_hook_findfirst_blocked() == 1; }));
    // Both wait for the scan caught in the gate; the second wake does both.
    ask_measure_again(program_of("msn\\c"));
    DosPostEventSem(sem_messen);
    dos_hook_findfirst_block(nullptr);
    ASSERT_TRUE(settled());
    EXPECT_EQ(tree_root.load()->root->tree_bytes, 7500u);
}
