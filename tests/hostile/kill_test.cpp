// SIGKILL at a chosen system call of a batch run: inside the scan, inside the report's
// append and inside the profile's commit. The next start finds every value, its instance
// number free, nothing locked, and the earlier reports unchanged.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/syscall.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/dos.h"
#include "platform/prf.h"
#include "tests/support/tracer.h"
#include "tests/support/batch_run.h"
#include "tests/support/profile_rows.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// Every row of the profile, a cut-off commit rolled back first as the next instance does;
// nothing holds a lock on it afterwards.
static std::map<std::string, std::string> rows_of(const std::string& ini)
{
    std::map<std::string, std::string> rows = profile_rows(ini, true);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(ini.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A write transaction is had at once.
    sqlite3_busy_timeout(db, 0);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK)
        << "the profile is still locked";
    sqlite3_close(db);
    return rows;
}

// Through the platform's own opener too: the profile opens and gives each value whole.
static void expect_profile_opens(const std::string& ini,
                                 const std::map<std::string, std::string>& rows)
{
    HINI hini = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(hini, (HINI)NULLHANDLE) << "the profile does not open";
    for (const auto& [name, value] : rows) {
        std::string app = name.substr(0, name.find('/')), key = name.substr(name.find('/') + 1);
        char buf[512] = {};
        ULONG cb = sizeof buf;
        EXPECT_TRUE(PrfQueryProfileData(hini, app.c_str(), key.c_str(), buf, &cb)) << name;
        EXPECT_EQ(std::string(buf, cb), value) << name;
    }
    PrfCloseProfile(hini);
}

static void expect_instance_free()
{
    for (const char* name : {"\\SEM32\\KARU3_TO_00", "\\SEM32\\KARU3_00", "\\SEM32\\KARU3_PG_00"}) {
        HEV hev = 0;
        EXPECT_EQ(DosCreateEventSem(name, &hev, DC_SEM_SHARED, FALSE), (APIRET)NO_ERROR) << name;
        if (hev) DosCloseEventSem(hev);
    }
}

enum Moment { IN_SCAN, IN_REPORT, IN_COMMIT };

struct Case {
    const char* what;
    Moment moment;
};

static const char* const kNames[] = {"InTheScan", "InTheReportAppend", "InTheProfileCommit"};

class KilledAt : public ::testing::TestWithParam<Case> {};

TEST_P(KilledAt, LeavesEverythingForTheNextStart)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    {
        BatchFixture f = make_batch_fixture(karu3_test_home() + "/k");
        // Enough directories for a report of several 64 KiB pieces and a scan of many reads.
        for (int i = 0; i < 1500; i++)
            fs::create_directory(f.root + "/d" + std::to_string(i));
        Launch l;
        l.env = batch_env(f);
        l.cwd = f.work;
        l.args = {"-E", "T:", "-I" + f.ini};
        ASSERT_EQ(run(l).exit_code, 0);
        std::string report = f.work + "/karu3.dat";
        // Equal sizes may stand in any order; the same tree gives the same order every run.
        std::string block = read_file(report);
        ASSERT_EQ(unordered_lines(block), unordered_lines(expected_report(f.root, "T:")));
        ASSERT_GT(block.size(), 2u * 65536);
        ASSERT_EQ(run(l).exit_code, 0);
        std::string earlier = read_file(report);
        ASSERT_EQ(earlier, block + block);
        // A position stored as all four 0 makes the run store the default rectangle: its
        // commits change the profile, so a torn one would show.
        int32_t zero = 0;
        for (const char* key : {"Pos_Left", "Pos_Bottom", "Pos_Lenght", "Pos_Height"})
            put_profile(f.ini, "KARU3", key, &zero, 4);
        std::map<std::string, std::string> before = rows_of(f.ini);

        int reads = 0;
        std::string journal = f.ini + "-journal";
        Traced t = run_until(l, [&](const Syscall& s) {
            switch (c.moment) {
                case IN_SCAN:
                    return s.nr == SYS_getdents64 && s.ret > 0 && s.fd_path.rfind(f.root, 0) == 0 &&
                           ++reads == 40;
                case IN_REPORT:
                    return (s.nr == SYS_write || s.nr == SYS_writev) && s.ret > 0 &&
                           s.fd_path == report;
                case IN_COMMIT:
                    return (s.nr == SYS_pwrite64 || s.nr == SYS_write) && s.ret > 0 &&
                           s.fd_path == f.ini && fs::exists(journal);
            }
            return false;
        });
        if (!t.traceable) GTEST_SKIP() << "ptrace is not allowed here";
        ASSERT_TRUE(t.killed) << "the run never reached the moment; it ended with " << t.exit_code;

        std::string now = read_file(report);
        ASSERT_GE(now.size(), earlier.size());
        EXPECT_EQ(now.compare(0, earlier.size(), earlier), 0) << "earlier reports were changed";
        std::string tail = now.substr(earlier.size());
        if (c.moment == IN_REPORT) {
            // Cut off inside the block: a true beginning of it, not all of it.
            EXPECT_GT(tail.size(), 0u);
            EXPECT_LT(tail.size(), block.size());
            EXPECT_EQ(block.compare(0, tail.size(), tail), 0);
        } else if (c.moment == IN_SCAN) {
            EXPECT_EQ(tail, "") << "a report from a scan that never ended";
        }
        std::map<std::string, std::string> after = rows_of(f.ini);
        if (c.moment == IN_COMMIT) {
            EXPECT_TRUE(fs::exists(journal) == false || fs::file_size(journal) == 0)
                << "the cut-off commit was not rolled back";
            // Each row as it was or as the run meant it, never a mixture; the same keys.
            ASSERT_EQ(after.size(), before.size());
            for (const auto& [key, v] : after) {
                SCOPED_TRACE(key);
                if (v != before[key]) {
                    EXPECT_EQ(v.size(), before[key].size());
                }
            }
        } else {
            EXPECT_EQ(after, before) << "a kill before the shutdown changed the profile";
        }
        expect_profile_opens(f.ini, after);
        expect_instance_free();

        // The next start runs as instance 0, adds a whole block and stores its rectangle.
        Outcome o = run(l);
        ASSERT_EQ(o.exit_code, 0) << o.err;
        now = read_file(report);
        ASSERT_GE(now.size(), earlier.size() + tail.size() + block.size());
        EXPECT_EQ(now.substr(earlier.size() + tail.size()), block);
        std::string left;
        ASSERT_TRUE(get_profile(f.ini, "KARU3", "Pos_Left", &left));
        int32_t value = 0;
        memcpy(&value, left.data(), 4);
        EXPECT_EQ(value, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledAt,
                         ::testing::Values(Case{"the 40th directory read of the scan", IN_SCAN},
                                           Case{"the first piece of the report", IN_REPORT},
                                           Case{"the first page the commit writes into the profile",
                                                IN_COMMIT}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(kNames[info.param.moment]);
                         });
