// The real program run headless with -E: its report, its exit codes, its trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

#include "tests/support/batch_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

class BatchRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        f = make_batch_fixture(karu3_test_home() + "/batch");
        env = batch_env(f);
    }
    std::string report() { return read_file(f.work + "/karu3.dat"); }
    BatchFixture f;
    std::map<std::string, std::string> env;
};

// Every way of naming the drive measures the whole drive T: and reports its root; the DOS
// forms select the drive alone.
TEST_F(BatchRun, ReportsTheWholeDriveHoweverItIsNamed)
{
    std::string expected = expected_report(f.root, "T:");
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"drive letter", {"-E", "T:"}},
        {"lower case, slash option", {"/e", "t:"}},
        {"directory on the drive", {"-E", "T:\\big\\inner"}},
        {"the drive's directory", {"-E", f.root}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(f.work + "/karu3.dat");
        std::vector<std::string> args = c.args;
        args.push_back("-I" + f.ini);
        RunResult r = run_karu3(f, args, env);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(report(), expected);
    }
}

TEST_F(BatchRun, EachRunAppendsOneBlock)
{
    std::string block = expected_report(f.root, "T:");
    for (int run = 1; run <= 2; ++run) {
        RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini}, env);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    EXPECT_EQ(report(), block + block);
}

// The report is a file format: the same bytes whatever language the user reads, and the trace
// keeps its German lines as well.
TEST_F(BatchRun, TheReportAndTheTraceAreTheSameInEveryLanguage)
{
    std::string expected = expected_report(f.root, "T:");
    std::string first_trace;
    for (const char* lang : {"de_DE.UTF-8", "en_US.UTF-8", "C", "fr_FR.UTF-8"}) {
        SCOPED_TRACE(lang);
        fs::remove(f.work + "/karu3.dat");
        fs::remove(f.state + "/karu3/KARU3.LOG");
        std::map<std::string, std::string> in_lang = env;
        in_lang["LANG"] = lang;
        RunResult r = run_karu3(f, {"-E", "-L", "T:", "-I" + f.ini}, in_lang);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(report(), expected);
        std::string log = read_file(f.state + "/karu3/KARU3.LOG");
        EXPECT_EQ(log.rfind("log_open: pipeconnect err 233 (NOW LOGGING IN FILE)", 0), 0u) << log;
    }
}

// The target named in the profile; a directory cannot take a report.
TEST_F(BatchRun, ReportTargetThatCannotBeWrittenEndsWithCode1)
{
    fs::create_directory(f.work + "/adir");
    char name[64] = "adir";
    put_profile(f.ini, "Global", "DruckerName", name, sizeof name);
    RunResult r = run_karu3(f, {"-E", "-L", "T:", "-I" + f.ini}, env);
    EXPECT_EQ(r.exit_code, 1);
    // The box that would have waited for a person is a line on stderr and one in the trace.
    EXPECT_NE(r.err.find("Print/Write: Open Error"), std::string::npos) << r.err;
    std::string log = read_file(f.state + "/karu3/KARU3.LOG");
    EXPECT_NE(log.find("Print/Write: Open Error [adir]"), std::string::npos) << log;
}

// A folder named as Linux names it, absolute or below the working directory, is reported once
// its drive is measured.
TEST_F(BatchRun, AFolderIsReportedOnceItsDriveIsMeasured)
{
    std::string expected = expected_report(f.root + "/big", "T:\\big");
    for (std::string folder : {f.root + "/big", std::string("../drive/big/")}) {
        SCOPED_TRACE(folder);
        fs::remove(f.work + "/karu3.dat");
        RunResult r = run_karu3(f, {"-E", "-L", folder, "-I" + f.ini}, env);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(report(), expected);
    }
    std::string log = read_file(f.state + "/karu3/KARU3.LOG");
    EXPECT_NE(log.find("Pfad_Messen=[T:]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Pfad_Anzeige=[T:\\big]\n"), std::string::npos) << log;
}

// A batch run that cannot report what it was asked for ends with 1, says why in one line and
// appends nothing.
TEST_F(BatchRun, EachFailureSaysWhyEndsWith1AndAppendsNothing)
{
    fs::create_directory(f.work + "/adir");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* target;  // DruckerName, or null for the default
        std::string line;
    } cases[] = {
        {"a path that is not there",
         {"/nonexistent/foo"},
         nullptr,
         "KARU3 V1.42: /nonexistent/foo: No such file or directory\n"},
        {"a file, not a folder",
         {f.root + "/top.bin"},
         nullptr,
         "KARU3 V1.42: " + f.root + "/top.bin: Not a directory\n"},
        {"a drive that is not there", {"Q:"}, nullptr, "KARU3 V1.42: Daten fehlen (noch) (Q:)\n"},
        {"a target that is a directory",
         {"T:"},
         "adir",
         "Print/Write: Open Error: adir: Is a directory\n"},
        {"a target in no directory",
         {"T:"},
         "nodir/k.dat",
         "Print/Write: Open Error: nodir/k.dat: No such file or directory\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ini = f.ini + std::to_string(n++);
        if (c.target) {
            char name[64] = {};
            std::snprintf(name, sizeof name, "%s", c.target);
            put_profile(ini, "Global", "DruckerName", name, sizeof name);
        }
        std::vector<std::string> args = {"-E", "-I" + ini};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_karu3(f, args, env);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        // A target refused as a directory is named once more by the refusal line before.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(lines_of(r.err).back() + "\n", c.line) << r.err;
        EXPECT_LE(lines_of(r.err).size(), c.target ? 2u : 1u) << r.err;
        EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
    }
}

// What a run cannot use is named on stderr, and the run goes on as the rules say: a drive entry
// that is no directory is left out, a drive that does not answer is kept without a question,
// an option not understood is passed over.
TEST_F(BatchRun, WhatIsNotUnderstoodIsNamedAndTheRunGoesOn)
{
    struct Case {
        const char* what;
        std::string drives;
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {"a drive that is a file",
         "T=" + f.root + ";D=/etc/passwd",
         {},
         {"karu3: KARU3_DRIVES: Eintrag \"D=/etc/passwd\" ausgelassen: kein Verzeichnis"}},
        {"a drive that does not answer",
         "T=" + f.root + ";D=/nonexist",
         {},
         {"KARU3 V1.42: Laufwerk D nicht bereit"}},
        {"options not understood",
         "T=" + f.root,
         {"-x", "--hel", "/q"},
         {"KARU3 V1.42: -x: Option nicht verstanden (karu3 --help nennt sie)",
          "KARU3 V1.42: --hel: Option nicht verstanden (karu3 --help nennt sie)",
          "KARU3 V1.42: /q: Option nicht verstanden (karu3 --help nennt sie)"}},
    };
    std::string expected = expected_report(f.root, "T:");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(f.work + "/karu3.dat");
        env["KARU3_DRIVES"] = c.drives;
        std::vector<std::string> args = {"-E", "T:", "-I" + f.ini};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_karu3(f, args, env);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(lines_of(r.err), c.lines);
        EXPECT_EQ(report(), expected);
    }
    std::string value;
    EXPECT_FALSE(get_profile(f.ini, "Global", "No_Drive", &value)) << "nobody answered Yes";
}

// The lines on stderr speak the locale's language; the report stays as it is.
TEST_F(BatchRun, StderrLinesFollowTheLocale)
{
    const struct {
        const char* lang;
        const char* option_line;
        const char* display_line;
    } cases[] = {
        {"en_US.UTF-8", "KARU3 V1.42: -x: option not understood (karu3 --help lists them)",
         "KARU3 V1.42: needs a display (DISPLAY or WAYLAND_DISPLAY); -E works without"},
        {"de_DE.UTF-8", "KARU3 V1.42: -x: Option nicht verstanden (karu3 --help nennt sie)",
         "KARU3 V1.42: braucht einen Bildschirm (DISPLAY oder WAYLAND_DISPLAY); -E läuft ohne"},
        {"C", "KARU3 V1.42: -x: Option nicht verstanden (karu3 --help nennt sie)",
         "KARU3 V1.42: braucht einen Bildschirm (DISPLAY oder WAYLAND_DISPLAY); -E läuft ohne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        std::map<std::string, std::string> in_lang = env;
        in_lang["LANG"] = c.lang;
        fs::remove(f.work + "/karu3.dat");
        RunResult r = run_karu3(f, {"-E", "-x", "T:", "-I" + f.ini}, in_lang);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find(c.option_line), std::string::npos) << r.err;
        EXPECT_EQ(report(), expected_report(f.root, "T:"));
        r = run_karu3(f, {"T:", "-I" + f.ini}, in_lang, 5000);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.display_line), std::string::npos) << r.err;
    }
}

// An empty variable names no display either; the refused start writes no log.
TEST_F(BatchRun, WithoutDisplayOnlyABatchRunStarts)
{
    std::string log = f.state + "/karu3/KARU3.LOG";
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty variables" : "no variables");
        std::map<std::string, std::string> run_env = env;
        if (empty)
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                run_env[name] = "";
        RunResult r = run_karu3(f, {"T:", "-L", "-I" + f.ini}, run_env, 5000);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("braucht einen Bildschirm"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
        EXPECT_FALSE(fs::exists(log));
        r = run_karu3(f, {"-E", "T:", "-I" + f.ini}, run_env);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(report(), expected_report(f.root, "T:"));
        fs::remove(f.work + "/karu3.dat");
    }
}

// Nothing of the batch run's close handling reaches the profile (it has none), but the window
// settings are stored as after every run: the defaults of a profile without them, the
// default rectangle where all four values were 0, a left edge of 0 as it was.
TEST_F(BatchRun, StoresTheWindowSettingsButNoSliceColours)
{
    struct Case {
        const char* what;
        const char* file;
        int keys;  // how many of the four the profile holds, with the values of `stored`
        int32_t stored[4];
        int32_t left, bottom, width, height;
    } cases[] = {
        {"profile without window settings", ".fresh", 0, {}, 16, 16, 450, 250},
        {"all four stored as 0", ".zero", 4, {0, 0, 0, 0}, 10, 10, 300, 200},
        {"stored left edge 0", ".edge", 4, {0, 40, 500, 300}, 0, 40, 500, 300},
    };
    const char* keys[] = {"Pos_Left", "Pos_Bottom", "Pos_Lenght", "Pos_Height"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string ini = f.ini + c.file;
        for (int i = 0; i < c.keys; ++i)
            put_profile(ini, "KARU3", keys[i], &c.stored[i], 4);
        RunResult r = run_karu3(f, {"-E", "T:", "-I" + ini}, env);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string value;
        EXPECT_FALSE(get_profile(ini, "Slice", "Color", &value));
        int32_t want[] = {c.left, c.bottom, c.width, c.height};
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(get_profile(ini, "KARU3", keys[i], &value)) << keys[i];
            int32_t got = 0;
            ASSERT_EQ(value.size(), 4u);
            std::memcpy(&got, value.data(), 4);
            EXPECT_EQ(got, want[i]) << keys[i];
        }
    }
}

// The trace of one batch run in the log file: every trace line in its format, and the lines of
// start-up, scan and end in their order (texts without a line end run on into the next).
TEST_F(BatchRun, TraceOfStartScanAndEnd)
{
    RunResult r = run_karu3(f, {"-E", "-L", "T:", "-I" + f.ini}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string log = read_file(f.state + "/karu3/KARU3.LOG");
    ASSERT_FALSE(log.empty());
    std::regex record(R"(^[^|]{15}\|[^|]{12}\|\d{4}\| )");
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string l = log.substr(at, end - at);
        if (l.find('|') != std::string::npos) {
            EXPECT_TRUE(std::regex_search(l, record)) << l;
        }
        at = end + 1;
    }

    std::vector<std::string> wanted = {
        R"(main           \|karu3       \|\d{4}\| KARU3 Started at \d{1,2}:\d{1,2}:\d{1,2}\n)",
        R"(main           \|karu3       \|\d{4}\| info: currpath=\[[A-Z]:[^\]\n]*\]\n)",
        R"(main           \|karu3       \|\d{4}\| info: arg-0   =\[[^\]\n]*/karu3\]\n)",
        R"(MyWindowProc   \|winproc     \|0162\| Subclass geht 1\.1 [^\n])",
        R"(MyWindowProc   \|winproc     \|0184\| ERROR: Load ini Slice[^\n])",
        R"(main           \|karu3       \|\d{4}\| Pfad_Messen=\[T:\]\n)",
        R"(main           \|karu3       \|\d{4}\| Pfad_Anzeige=\[T:\]\n)",
        R"(liefere_Ausgabe\|lesedir     \|\d{4}\| liefert 4 Datensätze\n)",
        R"(main           \|karu3       \|\d{4}\| KARU3 normal end\n)",
    };
    std::string missing;
    EXPECT_TRUE(matches_in_order(log, wanted, &missing)) << "missing: " << missing << "\n" << log;
    // The close handling belongs to a closed window, not to a batch run.
    EXPECT_EQ(log.find("Kill Threads"), std::string::npos);
    EXPECT_EQ(log.find("Save ini Slice"), std::string::npos);
}

// A file with two names: its bytes count once, at the first name of the walk; both names are
// files in the file counts.
TEST_F(BatchRun, AHardLinkedFileCountsItsBytesOnceAndEveryNameAsAFile)
{
    std::string drive = f.work + "/../links";
    fs::create_directories(drive + "/a");
    fs::create_directories(drive + "/b");
    {
        std::ofstream(drive + "/a/f", std::ios::binary) << std::string(100000, 'h');
    }
    ASSERT_EQ(link((drive + "/a/f").c_str(), (drive + "/b/g").c_str()), 0);
    env["KARU3_DRIVES"] = "T=" + drive;
    RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = lines_of(report());
    ASSERT_EQ(lines.size(), 5u) << report();
    std::regex figures(R"(^. \[(.{40})\]  Alloc +(\d+)  File +(\d+)  al +(\d+)  fi +(\d+)\r$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, figures)) << lines[0];
    EXPECT_EQ(m[3], "100000") << "bytes once";
    EXPECT_EQ(m[4], "2") << "two names, two files";
    uint64_t bytes = 0;
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(std::regex_match(lines[k], m, figures)) << lines[k];
        bytes += std::stoull(m[3]);
        bool sub = m[1].str().rfind("T:\\", 0) == 0;
        EXPECT_EQ(m[5], sub ? "1" : "0") << lines[k];
    }
    EXPECT_EQ(bytes, 100000u);
}

// A batch run has no pointer to show: it ends as soon as the report is written, not a second
// later.
TEST_F(BatchRun, ARunOnAnEmptyDriveTakesWellUnderASecond)
{
    std::string drive = f.work + "/../emptydrive";
    fs::create_directories(drive);
    env["KARU3_DRIVES"] = "T=" + drive;
    using ms = std::chrono::milliseconds;
    ms fastest = ms::max();
    // The best of three: a loaded machine may hold up any single start.
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini}, env);
        ms took = std::chrono::duration_cast<ms>(std::chrono::steady_clock::now() - start);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        fastest = std::min(fastest, took);
    }
    EXPECT_EQ(lines_of(report()).size(), 9u) << report();
    EXPECT_LT(fastest.count(), 700 * karu3_test_slowdown);
}
