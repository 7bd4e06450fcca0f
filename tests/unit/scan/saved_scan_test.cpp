// Saved scans: written whole and read back as the same tree, kept within their limits, a bad
// one set aside, and a kill in the middle of a save leaving the earlier ones whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "scan/import.h"
#include "scan/saved.h"
#include "shell/globals.h"
#include "tests/unit/scan/scan_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string bytes_of(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_bytes(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// A scan of drive T: with a few directories, files and an odd name.
DirNode* scanned_tree()
{
    make_dir("a/b/c");
    make_dir("empty");
    make_dir("back\\slash and space");
    make_file("top.bin", 5000);
    make_file("a/one", 70000);
    make_file("a/b/c/two", 300);
    make_file("back\\slash and space/x", 9000);
    return Pfad_Lesen("T:");
}

// A tree of `dirs` directories of one file each, read from an export.
DirNode* wide_tree(size_t dirs)
{
    std::string text = "[1,2,{},[{\"name\":\"/w\"}";
    for (size_t i = 0; i < dirs; ++i)
        text += ",[{\"name\":\"d" + std::to_string(i) +
                "\"},{\"name\":\"f\",\"asize\":" + std::to_string(i) + ",\"dsize\":4096}]";
    text += "]]";
    std::string file = host_of("wide.json");
    put_bytes(file, text);
    std::string error;
    DirNode* tree = import_export(file.c_str(), "T:", &error);
    EXPECT_TRUE(tree) << error;
    return tree;
}

TEST(SavedScan, ReadsBackAsTheTreeThatWasSaved)
{
    DirNode* tree = scanned_tree();
    ASSERT_TRUE(tree);
    ASSERT_EQ(save_scan(tree, drive_root(), 1798200000), 0u);
    std::vector<SavedScan> scans = saved_scans_of(drive_root());
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].time, 1798200000);
    EXPECT_EQ(fs::path(scans[0].file).parent_path(), fs::path(saved_scans_dir()));
    std::string error, root;
    int64_t time = 0;
    DirNode* again = load_scan(scans[0].file, "T:", &error, &root, &time);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(root, drive_root());
    EXPECT_EQ(time, 1798200000);
    expect_same_tree(tree, again);
    free_tree(again);
    free_tree(tree);
}

TEST(SavedScan, AtMostTenPerDriveAndTheOldestGoFirst)
{
    DirNode* tree = wide_tree(10);
    ASSERT_TRUE(tree);
    ASSERT_EQ(save_scan(tree, "/other", 1000), 0u);
    for (int64_t t = 0; t < 12; ++t)
        ASSERT_EQ(save_scan(tree, "/srv", 2000 + t * 60), 0u);
    std::vector<SavedScan> scans = saved_scans_of("/srv");
    ASSERT_EQ(scans.size(), 10u);
    EXPECT_EQ(scans.front().time, 2000 + 2 * 60);
    EXPECT_EQ(scans.back().time, 2000 + 11 * 60);
    // Another drive's scans are counted on their own.
    EXPECT_EQ(saved_scans_of("/other").size(), 1u);
    free_tree(tree);
}

TEST(SavedScan, AllTogetherStayWithin200MBTheOldestGoingFirst)
{
    DirNode* tree = wide_tree(10);
    ASSERT_TRUE(tree);
    // Two older scans of 120 MB (sparse files) of other drives, named as saved scans are.
    ASSERT_EQ(save_scan(tree, "/big1", 1000), 0u);
    ASSERT_EQ(save_scan(tree, "/big2", 2000), 0u);
    for (const char* root : {"/big1", "/big2"})
        fs::resize_file(saved_scans_of(root).at(0).file, 120ull << 20);
    ASSERT_EQ(save_scan(tree, "/srv", 3000), 0u);
    EXPECT_TRUE(saved_scans_of("/big1").empty());
    EXPECT_EQ(saved_scans_of("/big2").size(), 1u);
    EXPECT_EQ(saved_scans_of("/srv").size(), 1u);
    free_tree(tree);
}

TEST(SavedScan, ABadOrForeignFileIsSetAsideWithOneLineAndTheOneBeforeIsShown)
{
    DirNode* tree = scanned_tree();
    ASSERT_TRUE(tree);
    ASSERT_EQ(save_scan(tree, drive_root(), 1000), 0u);
    ASSERT_EQ(save_scan(tree, drive_root(), 2000), 0u);
    std::string good = bytes_of(saved_scans_of(drive_root()).back().file);
    std::string flipped = good;
    flipped[flipped.size() - 5] ^= 0x40;
    std::string other_version = good;
    other_version[8] = 9;
    DirNode* elsewhere = wide_tree(3);
    ASSERT_EQ(save_scan(elsewhere, "/elsewhere", 500), 0u);
    std::string foreign = bytes_of(saved_scans_of("/elsewhere").at(0).file);
    free_tree(elsewhere);
    struct Bad {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"checksum", flipped, "Prüfsumme"},
        {"cut short", good.substr(0, good.size() - 10), "Größen"},
        {"empty", "", "keine gespeicherte Messung"},
        {"not ours", std::string(100, 'x'), "keine gespeicherte Messung"},
        {"other version", other_version, "Version 9"},
        {"of another drive", foreign, "anderen Laufwerk"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = saved_scans_of(drive_root()).back().file;
        ASSERT_TRUE(file.find("1970") != std::string::npos);
        put_bytes(saved_scans_of(drive_root()).back().file, c.bytes);
        ::testing::internal::CaptureStderr();
        int64_t time = 0;
        DirNode* shown = load_last_scan("T:", &time);
        std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(shown);
        EXPECT_EQ(time, 1000);  // the one before
        expect_same_tree(tree, shown);
        free_tree(shown);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(fs::exists(file + ".bad"));
        EXPECT_FALSE(fs::exists(file));
        fs::remove(file + ".bad");
        ASSERT_EQ(save_scan(tree, drive_root(), 2000), 0u);
    }
    free_tree(tree);
}

TEST(SavedScan, AKillInTheMiddleOfASaveLeavesTheEarlierScansWhole)
{
    DirNode* tree = wide_tree(60000);
    ASSERT_TRUE(tree);
    ASSERT_EQ(save_scan(tree, "/srv", 1000), 0u);
    ASSERT_EQ(save_scan(tree, "/srv", 2000), 0u);
    std::vector<SavedScan> before = saved_scans_of("/srv");
    ASSERT_EQ(before.size(), 2u);
    std::vector<std::string> bytes;
    for (const SavedScan& s : before)
        bytes.push_back(bytes_of(s.file));
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        if (child == 0) {
            // Saves the same scan again and again until it is killed.
            for (;;)
                save_scan(tree, "/srv", 3000);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::vector<SavedScan> after = saved_scans_of("/srv");
        ASSERT_GE(after.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(bytes_of(after[i].file), bytes[i]) << after[i].file;
        // Whatever stands under a saved scan's name is whole.
        for (const SavedScan& s : after) {
            std::string error;
            DirNode* read = load_scan(s.file, "T:", &error);
            EXPECT_TRUE(read) << error;
            free_tree(read);
        }
    }
    free_tree(tree);
}

}  // namespace

namespace {

// The measuring thread hands the published tree over and goes on; the save ends on its own
// thread, one after the other, and waiting for it at the end of a run finds it done.
TEST(SavedScan, SavingLaterRunsOffTheCallingThreadOneAfterTheOther)
{
    DirNode* scanned = scanned_tree();
    ASSERT_TRUE(scanned);
    auto tree = std::make_shared<const DirTree>(scanned);
    Scan_Save = 1;
    save_scan_later(tree, "T:");
    save_scan_later(tree, "T:");  // the same second: the same name, written again whole
    wait_for_save();
    std::vector<SavedScan> scans = saved_scans_of(drive_root());
    ASSERT_EQ(scans.size(), 1u);
    std::string error;
    DirNode* again = load_scan(scans[0].file, "T:", &error);
    ASSERT_TRUE(again) << error;
    expect_same_tree(tree->root, again);
    free_tree(again);
    // Switched off, nothing more is written.
    Scan_Save = 0;
    fs::remove(scans[0].file);
    save_scan_later(tree, "T:");
    wait_for_save();
    EXPECT_TRUE(saved_scans_of(drive_root()).empty());
}

}  // namespace
