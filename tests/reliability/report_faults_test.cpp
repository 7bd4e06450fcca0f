// A report that cannot be written whole: a full file system, a file size limit, a spooler
// that is missing, fails or stops reading. The run says "Print/Write", ends with 1, and what
// the target held before stays as it was.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/batch_run.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

static const std::string kEarlier(4000, 'e');  // earlier reports, nearly a page

class ReportFaults : public ::testing::Test {
  protected:
    void SetUp() override
    {
        f = make_batch_fixture(karu3_test_home() + "/report");
        launch_.env = batch_env(f);
        launch_.cwd = f.work;
        launch_.args = {"-E", "T:", "-I" + f.ini};
    }
    void set_target(const std::string& name)
    {
        char buf[64] = {};
        snprintf(buf, sizeof buf, "%s", name.c_str());
        put_profile(f.ini, "Global", "DruckerName", buf, sizeof buf);
    }
    BatchFixture f;
    Launch launch_;
};

static void expect_failed_write(const Outcome& o, const std::string& before,
                                const std::string& after)
{
    EXPECT_EQ(o.exit_code, 1) << o.err;
    EXPECT_NE(o.err.find("Print/Write"), std::string::npos) << o.err;
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "earlier reports were changed";
}

// The file system fills up in the middle of the report (ENOSPC after a part was written).
TEST_F(ReportFaults, AFullFileSystemEndsTheRunWithPrintWriteAndCode1)
{
    std::string full = f.work + "/full";
    fs::create_directory(full);
    set_target("full/karu3.dat");
    std::string err_copy = f.work + "/../err.txt", report_copy = f.work + "/../report.txt";
    int rc = in_mount_namespace([&] {
        // Two pages: one taken by a filler, one by the earlier reports with 96 bytes free.
        if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0) return 77;
        if (!write_text(full + "/filler", std::string(4096, 'f')) ||
            !write_text(full + "/karu3.dat", kEarlier))
            return 78;
        Outcome o = run(launch_);
        write_text(err_copy, o.err);
        write_text(report_copy, read_file(full + "/karu3.dat"));
        return o.exit_code;
    });
    if (rc == 77) GTEST_SKIP() << "no private mount namespace with a tmpfs here";
    ASSERT_NE(rc, 78) << "the small file system could not be filled as planned";
    Outcome o{rc, read_file(err_copy)};
    std::string after = read_file(report_copy);
    expect_failed_write(o, kEarlier, after);
    EXPECT_LT(after.size(), kEarlier.size() + expected_report(f.root, "T:").size());
}

// The process may not grow files past a size (EFBIG), as under a quota.
TEST_F(ReportFaults, AFileSizeLimitEndsTheRunWithPrintWriteAndCode1)
{
    set_target("karu3.dat");
    write_text(f.work + "/karu3.dat", kEarlier);
    launch_.file_size_limit = (long long)kEarlier.size() + 100;
    Outcome o = run(launch_);
    std::string after = read_file(f.work + "/karu3.dat");
    expect_failed_write(o, kEarlier, after);
    EXPECT_LE(after.size(), kEarlier.size() + 100);
}

// "PRN" goes to lp: a missing spooler, one that fails, one that stops reading half-way are
// all a failed report; one that takes it all is a written one. Never a death by SIGPIPE.
TEST_F(ReportFaults, ASpoolerThatIsMissingFailsOrStopsReadingIsAFailedReport)
{
    // More than a pipe holds, so a spooler that stops reading is noticed for certain.
    for (int i = 0; i < 800; i++)
        fs::create_directory(f.root + "/d" + std::to_string(i));
    // What the spooler must get: the report as a file takes it.
    set_target("file.dat");
    ASSERT_EQ(run(launch_).exit_code, 0);
    std::string report = read_file(f.work + "/file.dat");
    ASSERT_NE(report.find("T:\\d799"), std::string::npos);
    set_target("PRN");
    std::string bin = f.work + "/../bin";
    std::string taken = f.work + "/../printed.txt";
    struct Case {
        const char* what;
        const char* script;  // nullptr: no lp at all
        int exit_code;
    } cases[] = {
        {"no spooler", nullptr, 1},
        {"spooler fails", "cat >/dev/null; exit 1", 1},
        {"spooler stops reading", "exec 0<&-; sleep 0.3; exit 0", 1},
        {"spooler takes it", "cat >\"$PRINTED\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(bin);
        fs::create_directory(bin);
        fs::remove(taken);
        if (c.script) {
            write_text(bin + "/lp", std::string("#!/bin/sh\n") + c.script + "\n");
            fs::permissions(bin + "/lp", fs::perms::owner_all);
        }
        Launch l = launch_;
        l.env["PATH"] = bin + ":/usr/bin:/bin";
        if (!c.script) l.env["PATH"] = bin;
        l.env["PRINTED"] = taken;
        Outcome o = run(l);
        EXPECT_EQ(o.exit_code, c.exit_code) << o.err;
        EXPECT_EQ(c.exit_code == 1, o.err.find("Print/Write") != std::string::npos) << o.err;
        if (c.exit_code == 0) {
            EXPECT_EQ(read_file(taken), report);
        }
    }
}
