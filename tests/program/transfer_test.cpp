// The export read by the real ncdu and gdu, and their exports read by the real program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "tests/support/batch_run.h"
#include "tests/program/transfer_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

namespace {

// The root's figures of an ncdu re-export: each entry once, a linked file once by its ino.
struct Sums {
    uint64_t alloc = 0, bytes = 0;
};
Sums sums_of_export(const std::string& text)
{
    static const std::regex asize(R"("asize":(\d+))"), dsize(R"("dsize":(\d+))"),
        ino(R"("ino":(\d+))");
    Sums s;
    std::set<std::string> seen;
    for (const std::string& line : lines_of(text)) {
        std::smatch m;
        if (std::regex_search(line, m, ino) && !seen.insert(m[1]).second) continue;
        if (std::regex_search(line, m, asize)) s.bytes += std::stoull(m[1]);
        if (std::regex_search(line, m, dsize)) s.alloc += std::stoull(m[1]);
    }
    return s;
}

// The first line of a report: "# [T: ...]  Alloc N  File M ...".
Sums sums_of_report(const std::string& report)
{
    static const std::regex figures(R"(Alloc +(\d+) +File +(\d+))");
    std::smatch m;
    Sums s;
    if (std::regex_search(report, m, figures)) {
        s.alloc = std::stoull(m[1]);
        s.bytes = std::stoull(m[2]);
    }
    return s;
}

// The report with its drive letter made T, for reports of the same tree on other drives.
std::string on_drive_t(std::string report)
{
    static const std::regex drive(R"(\[[D-Z]:)");
    return std::regex_replace(report, drive, "[T:");
}

class Transfer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        f = make_transfer_fixture(karu3_test_home() + "/transfer");
        env = batch_env(f);
    }
    // The report of a run with -E and the given arguments; empty when it failed.
    std::string report_of(std::vector<std::string> args)
    {
        fs::remove(f.work + "/karu3.dat");
        args.push_back("-E");
        args.push_back("-I" + f.ini);
        RunResult r = run_karu3(f, args, env);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return read_file(f.work + "/karu3.dat");
    }
    BatchFixture f;
    std::map<std::string, std::string> env;
};

TEST_F(Transfer, ExportIsReadByNcduAndGduWithTheScansTotals)
{
    std::string scan = report_of({"T:"});
    Sums ours = sums_of_report(scan);
    ASSERT_GT(ours.alloc, 0u);
    std::string file = f.work + "/t.json";
    RunResult r = run_karu3(f, {"--export", file, "T:"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // ncdu reads it and writes it out again: the same files with the same figures.
    std::string again = f.work + "/again.json";
    ASSERT_EQ(command_status("ncdu -f '" + file + "' -o '" + again + "'"), 0);
    Sums ncdu = sums_of_export(read_file(again));
    EXPECT_EQ(ncdu.alloc, ours.alloc);
    EXPECT_EQ(ncdu.bytes, ours.bytes);

    // gdu gives each directory it reads 4 KiB of its own; beside that, the same totals.
    uint64_t dirs = count_directories(f.root);
    uint64_t gdu_alloc = std::stoull(command_output("gdu -n -s --no-prefix -f '" + file + "'"));
    uint64_t gdu_bytes = std::stoull(command_output("gdu -n -s -a --no-prefix -f '" + file + "'"));
    EXPECT_EQ(gdu_alloc, ours.alloc + 4096 * dirs);
    EXPECT_EQ(gdu_bytes, ours.bytes + 4096 * dirs);
}

TEST_F(Transfer, ExportToStandardOutputIsTheSameAsToAFile)
{
    std::string file = f.work + "/t.json";
    ASSERT_EQ(run_karu3(f, {"--export", file, "T:"}, env).exit_code, 0);
    std::string out;
    ASSERT_EQ(run_karu3_piped(f, {"--export", "-", f.root}, env, "", &out), 0);
    // Only the time stamp may differ.
    static const std::regex stamp(R"("timestamp":\d+)");
    EXPECT_EQ(std::regex_replace(out, stamp, ""), std::regex_replace(read_file(file), stamp, ""));
    EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
}

TEST_F(Transfer, ExportsOfNcduGduAndOursImportWithTheScansReport)
{
    std::string scan = report_of({"T:"});
    ASSERT_FALSE(scan.empty());
    struct Maker {
        const char* who;
        std::string command;  // writes the export to the file named last
    } makers[] = {
        {"ncdu", "ncdu -x -o"},
        {"gdu", "gdu -n -o"},
    };
    for (const Maker& m : makers) {
        SCOPED_TRACE(m.who);
        std::string file = f.work + "/" + m.who + ".json";
        ASSERT_EQ(command_status(m.command + " '" + file + "' '" + f.root + "'"), 0);
        EXPECT_EQ(on_drive_t(report_of({"--import", file})), scan);
    }
    std::string ours = f.work + "/ours.json";
    ASSERT_EQ(run_karu3(f, {"--export", ours, "T:"}, env).exit_code, 0);
    EXPECT_EQ(on_drive_t(report_of({"--import", ours})), scan);
}

TEST_F(Transfer, ImportFromStandardInputAsFromAServer)
{
    std::string scan = report_of({"T:"});
    std::string file = f.work + "/ncdu.json";
    ASSERT_EQ(command_status("ncdu -x -o '" + file + "' '" + f.root + "'"), 0);
    fs::remove(f.work + "/karu3.dat");
    std::string out;
    int rc = run_karu3_piped(f, {"--import", "-", "-E", "-I" + f.ini}, env, file, &out);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(on_drive_t(read_file(f.work + "/karu3.dat")), scan);
}

TEST_F(Transfer, ImportOfAHardLinkCountsItOncePerDeviceAndInode)
{
    // Two names of one file (ino 7) and a file of the same ino on another device.
    std::string file = f.work + "/links.json";
    write_text(file,
               "[1,2,{},[{\"name\":\"/x\",\"dev\":1},"
               "{\"name\":\"a\",\"asize\":100,\"dsize\":4096,\"ino\":7,\"nlink\":2,"
               "\"hlnkc\":true},"
               "[{\"name\":\"sub\"},{\"name\":\"b\",\"asize\":100,\"dsize\":4096,\"ino\":7,"
               "\"nlink\":2,\"hlnkc\":true}],"
               "[{\"name\":\"other\",\"dev\":2},{\"name\":\"c\",\"asize\":100,\"dsize\":4096,"
               "\"ino\":7,\"nlink\":2,\"hlnkc\":true}],"
               "{\"name\":\"proc\",\"excluded\":\"otherfs\"}]]");
    std::string report = report_of({"--import", file});
    Sums root = sums_of_report(report);
    EXPECT_EQ(root.alloc, 8192u);
    EXPECT_EQ(root.bytes, 200u);
    // Three files, each counted; the excluded mount point a directory of zero figures.
    EXPECT_TRUE(std::regex_search(report, std::regex(R"(^# .* al +3 )"))) << report;
    EXPECT_TRUE(std::regex_search(report, std::regex(R"(\\proc +\]  Alloc +0 +File +0)")))
        << report;
}

}  // namespace
