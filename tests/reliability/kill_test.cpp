// An instance killed with SIGKILL at any moment of a run, in the middle of a profile write, and
// at a chosen system call (inside the scan, the report's append, the profile's commit): the
// next run finds the profile whole with every value, its instance number free, nothing locked
// and the earlier reports unchanged.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/dos.h"
#include "platform/prf.h"
#include "tests/support/batch_run.h"
#include "tests/support/env.h"
#include "tests/support/launch.h"
#include "tests/support/profile_rows.h"
#include "tests/support/tracer.h"

namespace fs = std::filesystem;

static const char* const kWindowKeys[] = {
    "Pos_Left", "Pos_Bottom", "Pos_Lenght", "Pos_Height", "Col_Background", "Bar_Height",
    "Bar_Col",  "Bar_Index",  "Bar_Index1", "Font_Name",  "Prozent"};

// The first instance's names can be taken: nobody holds them any more.
static void expect_instance_free()
{
    for (const char* name : {"\\SEM32\\KARU3_TO_00", "\\SEM32\\KARU3_00", "\\SEM32\\KARU3_PG_00"}) {
        HEV hev = 0;
        EXPECT_EQ(DosCreateEventSem(name, &hev, DC_SEM_SHARED, FALSE), (APIRET)NO_ERROR) << name;
        if (hev) DosCloseEventSem(hev);
    }
}

class Killed : public ::testing::Test {
  protected:
    void SetUp() override
    {
        f = make_batch_fixture(karu3_test_home() + "/kill");
        l.env = batch_env(f);
        l.cwd = f.work;
        l.args = {"-E", "T:", "-I" + f.ini};
        block = expected_report(f.root, "T:");
    }
    std::string report() { return read_file(f.work + "/karu3.dat"); }
    BatchFixture f;
    Launch l;
    std::string block;
};

// Whether the run holds a directory below `dir` open: its scan is walking there.
static bool scanning_below(pid_t pid, const std::string& dir)
{
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code e2;
        if (fs::read_symlink(fd.path(), e2).string().compare(0, dir.size() + 1, dir + "/") == 0)
            return true;
    }
    return false;
}

TEST_F(Killed, AtAnyMomentOfARunTheNextRunFindsEverythingIntact)
{
    // A directory wide enough that its scan can be caught walking it.
    std::string wide = f.root + "/wide";
    fs::create_directory(wide);
    for (int i = 0; i < 3000; i++)
        fs::create_directory(wide + "/d" + std::to_string(i));
    write_text(wide + "/f.bin", std::string(9000, 'w'));
    block = expected_report(f.root, "T:");
    // One thread walks it for tens of milliseconds; many would be through before a busy test
    // machine has looked once.
    l.env["KARU3_SCAN_THREADS"] = "1";

    // Two clean runs: the profile they leave is the settled one, the report two blocks.
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(run(l).exit_code, 0);
    long clean_ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
    ASSERT_EQ(run(l).exit_code, 0);
    std::map<std::string, std::string> settled = profile_rows(f.ini, false);
    for (const char* key : kWindowKeys)
        if (strcmp(key, "Font_Name") != 0) {
            EXPECT_TRUE(settled.count(std::string("KARU3/") + key)) << key;
        }
    std::string earlier = report();
    ASSERT_EQ(earlier, block + block);

    // Moments spread over a whole run, and one in the middle of its scan.
    std::vector<long> moments = {-1};
    for (int k = 0; k < 6; k++)
        moments.push_back(clean_ms * k / 6);
    for (long delay_ms : moments) {
        SCOPED_TRACE(delay_ms < 0 ? std::string("killed while scanning")
                                  : "killed after " + std::to_string(delay_ms) + " ms");
        pid_t pid = launch(l, f.work + "/../err.txt");
        if (delay_ms < 0) {
            bool caught = false;
            for (int i = 0; i < 20000 && !caught && wait_child(pid, 0) == -1; i++)
                caught = scanning_below(pid, wide);
            EXPECT_TRUE(caught) << "the scan was never seen";
        } else {
            usleep((useconds_t)delay_ms * 1000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        EXPECT_EQ(profile_rows(f.ini, false), settled);
        expect_instance_free();
        std::string now = report();
        EXPECT_EQ(now.compare(0, earlier.size(), earlier), 0) << "earlier reports were changed";

        // The next run starts as instance 0 and adds its block.
        Outcome o = run(l);
        ASSERT_EQ(o.exit_code, 0) << o.err;
        now = report();
        ASSERT_GE(now.size(), earlier.size() + block.size());
        EXPECT_EQ(now.compare(now.size() - block.size(), block.size(), block), 0);
        EXPECT_EQ(profile_rows(f.ini, false), settled);
        earlier = now;
    }
}

// The journal of a profile write appears: the writer is killed there and then. The next
// opener rolls the write back or finds it done, never half of it.
TEST_F(Killed, InTheMiddleOfAProfileWriteTheWriteIsWholeOrNotThere)
{
    // Only the target: every window row is missing, so the run writes them all at its end.
    char name[64] = "karu3.dat";
    put_profile(f.ini, "Global", "DruckerName", name, sizeof name);
    std::map<std::string, std::string> before = profile_rows(f.ini, false);
    std::string leaf = fs::path(f.ini).filename().string() + "-journal";

    int hot = 0;
    for (int attempt = 0; attempt < 10 && hot == 0; attempt++) {
        int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(in, 0);
        ASSERT_GE(inotify_add_watch(in, fs::path(f.ini).parent_path().c_str(), IN_CREATE), 0);
        pid_t pid = launch(l, f.work + "/../err.txt");
        // Journals come and go, one at each write. At each, the writer is stopped; when its
        // journal holds the old pages already, the write is under way: it is killed there.
        bool ended = false, killed = false;
        alignas(inotify_event) char buf[4096];
        while (!ended && !killed) {
            pollfd pfd = {in, POLLIN, 0};
            if (poll(&pfd, 1, 20) == 1) {
                ssize_t n = read(in, buf, sizeof buf);
                bool created = false;
                for (char* p = buf; n > 0 && p < buf + n;) {
                    auto* ev = reinterpret_cast<inotify_event*>(p);
                    created |= ev->len && leaf == ev->name;
                    p += sizeof(inotify_event) + ev->len;
                }
                if (created && kill(pid, SIGSTOP) == 0) {
                    int status = 0;
                    waitpid(pid, &status, WUNTRACED);
                    std::error_code ec;
                    if (WIFSTOPPED(status) && fs::file_size(f.ini + "-journal", ec) > 0 && !ec) {
                        kill(pid, SIGKILL);
                        killed = true;
                    } else if (WIFSTOPPED(status)) {
                        kill(pid, SIGCONT);
                    } else {
                        ended = true;
                    }
                }
            }
            if (!killed && !ended) ended = wait_child(pid, 0) != -1;
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(in);
        // A journal with content: the write was cut off after it had begun.
        std::error_code ec;
        if (fs::file_size(f.ini + "-journal", ec) == 0 || ec) continue;
        hot++;
        // Whatever the killed run had written: each row whole and of its own length.
        std::string value;
        ASSERT_TRUE(get_profile(f.ini, "Global", "DruckerName", &value));  // rolls back
        EXPECT_EQ(std::string(value.c_str()), "karu3.dat");
        for (const auto& [key, v] : profile_rows(f.ini, false)) {
            if (before.count(key)) {
                EXPECT_EQ(v, before[key]) << key;
            } else if (key != "KARU3/Font_Name") {
                EXPECT_EQ(v.size(), 4u) << key;
            }
        }
        expect_instance_free();
        Outcome o = run(l);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_FALSE(fs::exists(f.ini + "-journal"));
        EXPECT_EQ(profile_rows(f.ini, false).size(), before.size() + 10)
            << "the next run stores every row";
    }
    EXPECT_GE(hot, 1) << "no run was ever caught with its journal open";
}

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
