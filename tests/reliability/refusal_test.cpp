// The real program among hostile files: an object directory, log, profile or report target
// that is a symlink, a FIFO or another user's is refused without being followed, and no open
// waits for a FIFO's other end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/support/batch_run.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

enum Place { RUNTIME, LOG, PROFILE, REPORT };
enum Kind { SYMLINK, FIFO, FOREIGN };

struct Case {
    const char* what;
    Place place;
    Kind kind;
    int exit_code;
};

static const Case kCases[] = {
    {"object directory a symlink", RUNTIME, SYMLINK, 1},
    {"object directory a FIFO", RUNTIME, FIFO, 1},
    {"object directory another user's", RUNTIME, FOREIGN, 1},
    {"log a symlink", LOG, SYMLINK, 0},
    {"log a FIFO", LOG, FIFO, 0},
    {"profile a symlink", PROFILE, SYMLINK, 0},
    {"profile a FIFO", PROFILE, FIFO, 0},
    {"report target a symlink", REPORT, SYMLINK, 1},
    {"report target a FIFO", REPORT, FIFO, 1},
};

// One case made ready: its files, its run, and what it must leave alone.
struct Prepared {
    const Case* c;
    BatchFixture f;
    Launch l;
    std::string victim, victim_before, hostile, elsewhere, err_file;
    int reader = -1;
    pid_t pid = -1;
};

static void prepare(const Case& c, int n, Prepared* p)
{
    std::string dir = karu3_test_home() + "/refuse" + std::to_string(n);
    BatchFixture f = make_batch_fixture(dir);
    // A victim the hostile name points at: a profile of ours with a target of its own.
    std::string victim = dir + "/victim.ini";
    char target[64] = "victim.dat";
    put_profile(victim, "Global", "DruckerName", target, sizeof target);
    std::string victim_before = read_file(victim);

    Launch l;
    l.env = batch_env(f);
    l.cwd = f.work;
    std::string ini = f.ini;
    std::string runtime = dir + "/runtime";
    fs::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    l.env["XDG_RUNTIME_DIR"] = runtime;
    std::string log_dir = f.state + "/karu3";
    fs::create_directories(log_dir);
    std::string hostile;
    switch (c.place) {
        case RUNTIME:
            hostile = runtime + "/karu3";
            break;
        case LOG:
            hostile = log_dir + "/KARU3.LOG";
            break;
        case PROFILE:
            hostile = ini = dir + "/hostile.ini";
            break;
        case REPORT:
            hostile = f.work + "/karu3.dat";
            break;
    }
    std::string elsewhere = dir + "/elsewhere";
    fs::create_directory(elsewhere);
    int reader = -1;
    switch (c.kind) {
        case SYMLINK:
            if (c.place == RUNTIME)
                fs::create_directory_symlink(elsewhere, hostile);
            else
                fs::create_symlink(victim, hostile);
            break;
        case FIFO:
            ASSERT_EQ(mkfifo(hostile.c_str(), 0600), 0);
            // A reader on the report FIFO: it must get nothing all the same.
            if (c.place == REPORT) reader = open(hostile.c_str(), O_RDONLY | O_NONBLOCK);
            break;
        case FOREIGN:
            fs::create_directory(hostile);
            chmod(hostile.c_str(), 0700);
            give_to(hostile, kNobody);
            break;
    }
    l.args = {"-E", "-L", "T:", "-I" + ini};
    *p = {&c, f, l, victim, victim_before, hostile, elsewhere, dir + "/err.txt", reader, -1};
}

// Every case runs at once; each has its own drive, profile and object directory.
TEST(Refused, HostileFilesAreNeitherFollowedNorWaitedFor)
{
    std::vector<Prepared> runs;
    int n = 0;
    for (const Case& c : kCases) {
        if (c.kind == FOREIGN && !can_change_user()) continue;
        runs.emplace_back();
        prepare(c, n++, &runs.back());
        if (HasFatalFailure()) return;
    }
    for (Prepared& p : runs)
        p.pid = launch(p.l, p.err_file);
    for (Prepared& p : runs) {
        const Case& c = *p.c;
        SCOPED_TRACE(c.what);
        const BatchFixture& f = p.f;
        Outcome o{wait_child(p.pid, 20000), ""};
        if (o.exit_code == -1) {
            kill(p.pid, SIGKILL);
            waitpid(p.pid, nullptr, 0);
        }
        o.err = read_file(p.err_file);
        const std::string &victim = p.victim, &victim_before = p.victim_before;
        const std::string &hostile = p.hostile, &elsewhere = p.elsewhere;
        int reader = p.reader;
        EXPECT_NE(o.exit_code, -1) << "the run waited";
        EXPECT_EQ(o.exit_code, c.exit_code) << o.err;
        if (c.place == REPORT) {
            EXPECT_NE(o.err.find("Print/Write"), std::string::npos) << o.err;
        }
        if (c.place != REPORT && c.place != RUNTIME) {
            EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root, "T:"));
        }
        // Nothing reached what the names point at.
        EXPECT_EQ(read_file(victim), victim_before);
        EXPECT_FALSE(fs::exists(f.work + "/victim.dat"));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        if (c.kind == FOREIGN) {
            EXPECT_TRUE(fs::is_empty(hostile));
        }
        if (reader >= 0) {
            char buf[16];
            EXPECT_LE(read(reader, buf, sizeof buf), 0) << "the FIFO got report bytes";
            close(reader);
        }
    }
}
