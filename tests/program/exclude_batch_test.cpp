// Exclusions of the real program run headless: the command line's and the profile's patterns
// in the report, bad patterns named, a pattern file that cannot be read ending the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/batch_run.h"
#include "tests/support/files.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

namespace {
class ExcludeRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        f = make_batch_fixture(karu3_test_home() + "/batch");
        env = batch_env(f);
    }
    std::string report() { return read_file(f.work + "/karu3.dat"); }
    // The report of the same drive with these parts removed.
    std::string report_without(const std::vector<std::string>& gone)
    {
        BatchFixture bare = make_batch_fixture(karu3_test_home() + "/bare");
        for (const std::string& g : gone)
            fs::remove_all(bare.root + "/" + g);
        return expected_report(bare.root, "T:");
    }
    BatchFixture f;
    std::map<std::string, std::string> env;
};
}  // namespace

TEST_F(ExcludeRun, CommandLineAndStoredPatternsAddUp)
{
    std::string stored("small\0", 6);
    put_profile(f.ini, "Global", "Exclude", stored.data(), (uint32_t)stored.size());
    std::ofstream(f.work + "/patterns") << "*.nothing\n\n/big/inner\n";
    RunResult r = run_karu3(
        f, {"-E", "T:", "-I" + f.ini, "--exclude=b.bin", "--exclude-from=" + f.work + "/patterns"},
        env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(report(), report_without({"small", "big/inner", "big/b.bin"}));
    // The run's patterns are the run's: the profile keeps what it held.
    std::string value;
    ASSERT_TRUE(get_profile(f.ini, "Global", "Exclude", &value));
    EXPECT_EQ(value, stored);
}

TEST_F(ExcludeRun, AProfileWithoutTheKeysLeavesNothingOut)
{
    RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(report(), expected_report(f.root, "T:"));
}

TEST_F(ExcludeRun, CacheDirectoriesOnlyWhenAsked)
{
    std::ofstream(f.root + "/big/CACHEDIR.TAG") << "Signature: 8a477f597d28d172789f06886806bc55\n";
    std::string plain = expected_report(f.root, "T:");
    RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(report(), plain);
    fs::remove(f.work + "/karu3.dat");
    r = run_karu3(f, {"-E", "T:", "-I" + f.ini, "--exclude-caches"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(report(), report_without({"big"}));
}

// A bad pattern is named with its reason and not used; the run goes on with the others.
TEST_F(ExcludeRun, BadPatternIsNamedAndPassedOver)
{
    RunResult r =
        run_karu3(f, {"-E", "T:", "-I" + f.ini, "--exclude=[small", "--exclude", "small"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "karu3: --exclude: ungültiges Muster \"[small\": [ ohne ]\n");
    EXPECT_EQ(report(), report_without({"small"}));
}

TEST_F(ExcludeRun, UnreadablePatternFileEndsTheRunWithOneLine)
{
    fs::create_directory(f.work + "/adir");
    struct {
        std::string file;
        std::string line;
    } cases[] = {
        {f.work + "/missing", "karu3: --exclude-from=" + f.work + "/missing: nicht gefunden\n"},
        {f.work + "/adir", "karu3: --exclude-from=" + f.work + "/adir: keine lesbare Datei\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini, "--exclude-from=" + c.file}, env);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.line);
        EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
    }
}
