// Scans that last, with the real program: each batch scan saved, --diff over the last two.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "tests/support/batch_run.h"
#include "tests/program/transfer_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

namespace {

// Runs the real program on a fixture tree and checks which scans it saves and what --diff prints
// from them. SetUp builds the tree and environment, scan() makes one batch run, and saved() lists
// the files under the state directory. The tests count those files between scans, so none may be
// there at the start. Expected figures come from the disk through alloc_of, before and after the
// tree changes.
class SavedRuns : public ::testing::Test {
  protected:
    void SetUp() override
    {
        f = make_batch_fixture(karu3_test_home() + "/saved");
        env = batch_env(f);
    }
    void scan()
    {
        RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini}, env);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    std::vector<fs::path> saved() const
    {
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error code, a directory that does not exist gives an empty list instead of an
        // exception.
        for (const auto& e : fs::directory_iterator(f.state + "/karu3/scans", ec))
            files.push_back(e.path());
        return files;
    }
    // The allocation of a host directory and everything below it, as a scan counts it.
    static uint64_t alloc_of(const std::string& dir)
    {
        // lstat measures a symbolic link itself, not its target; st_blocks counts units of 512
        // bytes.
        uint64_t sum = 0;
        struct stat st;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (lstat(e.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                sum += (uint64_t)st.st_blocks * 512;
        return sum;
    }
    BatchFixture f;
    std::map<std::string, std::string> env;
};

TEST_F(SavedRuns, DiffAfterAFileAddedAndADirectoryRemoved)
{
    scan();
    ASSERT_EQ(saved().size(), 1u);
    // Measured before the tree changes, since small is gone afterwards.
    uint64_t root_before = alloc_of(f.root), inner_before = alloc_of(f.root + "/big/inner");
    uint64_t big_before = alloc_of(f.root + "/big"), small = alloc_of(f.root + "/small");
    // Saved scans are named by the second; the next one must not take this one's name.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    write_text(f.root + "/big/inner/new.bin", std::string(300000, 'n'));
    fs::remove_all(f.root + "/small");
    scan();
    ASSERT_EQ(saved().size(), 2u);
    uint64_t added = alloc_of(f.root + "/big/inner") - inner_before;
    // Keeps the root's change positive: with 303104 added and 4096 removed it is +299008, which
    // sorts below the two directories that grew by the full amount and above small at -4096.
    ASSERT_GT(added, small);

    std::string out;
    int rc = run_karu3_piped(f, {"--diff", "T:", "-I" + f.ini}, env, "", &out);
    ASSERT_EQ(rc, 0) << read_file(f.work + "/../stderr.txt");
    auto line = [](int64_t change, uint64_t before, uint64_t after, const char* dir) {
        char text[256];
        std::snprintf(text, sizeof text, "%+lld %llu %llu %s", (long long)change,
                      (unsigned long long)before, (unsigned long long)after, dir);
        return std::string(text);
    };
    std::vector<std::string> expected = {
        line((int64_t)added, inner_before, inner_before + added, "T:\\big\\inner"),
        line((int64_t)added, big_before, big_before + added, "T:\\big"),
        line((int64_t)(added - small), root_before, root_before + added - small, "T:"),
        line(-(int64_t)small, small, 0, "T:\\small"),
    };
    // The two directories that grew alike stand in path order.
    std::sort(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(lines_of(out), expected) << out;
}

TEST_F(SavedRuns, DiffWithFewerThanTwoSavedScansEndsWithOneLineAndCode1)
{
    // The scan at the end of each round prepares the next: --diff meets no saved scan first, then
    // one.
    for (int scans = 0; scans < 2; ++scans) {
        SCOPED_TRACE(scans);
        std::string out;
        int rc = run_karu3_piped(f, {"--diff", f.root, "-I" + f.ini}, env, "", &out);
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(out, "");
        std::string err = read_file(f.work + "/../stderr.txt");
        EXPECT_EQ(lines_of(err).size(), 1u) << err;
        EXPECT_NE(err.find("weniger als zwei gespeicherte Messungen"), std::string::npos) << err;
        scan();
    }
}

TEST_F(SavedRuns, NothingIsSavedWhenTheSettingIsOff)
{
    uint16_t off = 0;
    put_profile(f.ini, "Global", "Scan_Save", &off, sizeof off);
    scan();
    EXPECT_TRUE(saved().empty());
    // saved() is also empty when the directory is missing, so a scan with the setting on shows
    // that the setting made the difference.
    uint16_t on = 1;
    put_profile(f.ini, "Global", "Scan_Save", &on, sizeof on);
    scan();
    EXPECT_EQ(saved().size(), 1u);
}

}  // namespace
