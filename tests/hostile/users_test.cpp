// Two unprivileged users side by side: one runs the real program, the other squats its
// directory, posts its semaphores, opens its pipe and log and takes its names, in vain.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/batch_run.h"
#include "tests/support/child.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// Two uids of nobody else's, so runs of this test beside each other never meet.
static uid_t user_a()
{
    return 62000 + (uid_t)(getpid() % 1000) * 2;
}
static uid_t user_b()
{
    return user_a() + 1;
}

// A fixture of user a's: the drive, its profile, its own config and state.
static BatchFixture fixture_of(const std::string& dir, uid_t uid)
{
    BatchFixture f = make_batch_fixture(dir);
    for (const char* sub : {"/config", "/cache"})
        fs::create_directory(dir + sub);
    give_to(dir, uid);
    chmod(karu3_test_home().c_str(), 0711);
    return f;
}

static Launch launch_of(const BatchFixture& f, uid_t uid, const std::string& dir)
{
    Launch l;
    l.env = batch_env(f);
    l.env["XDG_CONFIG_HOME"] = dir + "/config";
    l.env["XDG_CACHE_HOME"] = dir + "/cache";
    l.env["HOME"] = dir;
    l.cwd = f.work;
    l.uid = uid;
    return l;
}

// With no runtime directory the objects go to /tmp/karu3-UID, where anyone may have been
// first. The squatter's directory is refused at once, and nothing is made in it.
TEST(TwoUsers, ADirectorySquattedInTmpIsRefusedWithoutFollowingOrWaiting)
{
    if (!can_change_user()) GTEST_SKIP() << "needs root to become two users";
    uid_t a = user_a(), b = user_b();
    std::string squat = "/tmp/karu3-" + std::to_string(a);
    std::string dir = karu3_test_home() + "/a";
    BatchFixture f = fixture_of(dir, a);
    Launch l = launch_of(f, a, dir);
    l.env.erase("XDG_RUNTIME_DIR");
    l.args = {"-E", "T:", "-I" + f.ini};
    std::string bs = karu3_test_home() + "/b";
    fs::create_directory(bs);
    chmod(bs.c_str(), 0777);
    give_to(bs, b);

    std::string foreign = "belongs to user " + std::to_string(b);
    struct Case {
        const char* what;
        const char* reason;
    } cases[] = {
        {"a directory of the squatter's, open to all", foreign.c_str()},
        {"a symlink to the squatter's directory", "is a symbolic link"},
        {"a FIFO of the squatter's", "is a FIFO"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(squat);
        std::string inside = bs + "/d" + std::to_string(n);
        int kind = n++;
        // The squatter plants it as itself.
        ASSERT_EQ(as_user(b,
                          [&] {
                              umask(0);
                              if (kind == 0) return mkdir(squat.c_str(), 0777);
                              if (mkdir(inside.c_str(), 0777) != 0) return 1;
                              if (kind == 1) return symlink(inside.c_str(), squat.c_str());
                              return mkfifo(squat.c_str(), 0666);
                          }),
                  0);
        Outcome o = run(l, 15000);
        ASSERT_NE(o.exit_code, -1) << "the run waited";
        EXPECT_EQ(o.exit_code, 1) << o.err;
        EXPECT_NE(o.err.find("karu3: " + squat + ": refused: " + c.reason), std::string::npos)
            << o.err;
        if (kind == 0) {
            EXPECT_TRUE(fs::is_empty(squat)) << "objects were made in the squatter's directory";
        } else {
            EXPECT_TRUE(fs::is_empty(inside)) << "the symlink was followed";
        }
        EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
    }
    // Without the squatter the directory is made, the user's own and private.
    fs::remove_all(squat);
    Outcome o = run(l, 15000);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    struct stat st;
    ASSERT_EQ(lstat(squat.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, a);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove_all(squat);
}

// What user b tries against a running instance of user a; each attempt must fail. The runtime
// directory above a's own is open to everyone.
static int attempts_of_b(const std::string& objects, const std::string& log)
{
    int failures = 0;
    int fd = open((objects + "/SEM32/KARU3_00").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0 || errno != EACCES) failures |= 1;
    fd = open((objects + "/SEM32/KARU3_TO_00").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0 || errno != EACCES) failures |= 2;
    fd = open((objects + "/PIPE/KARU3").c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0 || errno != EACCES) failures |= 4;
    fd = open(log.c_str(), O_RDONLY);
    if (fd >= 0 || errno != EACCES) failures |= 8;
    return failures;
}

TEST(TwoUsers, AnotherUserCannotWakeTraceOrTakeTheNamesOfARunningInstance)
{
    if (!can_change_user()) GTEST_SKIP() << "needs root to become two users";
    uid_t a = user_a(), b = user_b();
    std::string adir = karu3_test_home() + "/a", bdir = karu3_test_home() + "/b";
    BatchFixture fa = fixture_of(adir, a);
    BatchFixture fb = fixture_of(bdir, b);
    chmod(adir.c_str(), 0755);
    std::string runtime = karu3_test_home() + "/runtime-a";
    fs::create_directory(runtime);
    give_to(runtime, a);
    chmod(runtime.c_str(), 0755);
    std::string runtime_b = bdir + "/runtime";
    fs::create_directory(runtime_b);
    give_to(runtime_b, b);
    chmod(runtime_b.c_str(), 0700);

    // a's window without Auto_Start: it measures only when its scan semaphore is posted.
    uint16_t no_auto_start = 0;
    put_profile(fa.ini, "Global", "Auto_Start", &no_auto_start, 2);
    give_to(fa.ini, a);
    Launch la = launch_of(fa, a, adir);
    la.env["XDG_RUNTIME_DIR"] = runtime;
    la.env["QT_QPA_PLATFORM"] = "offscreen";
    la.args = {"-L", "T:", "-I" + fa.ini};
    pid_t pid = launch(la, adir + "/err.txt");
    std::string log = fa.state + "/karu3/KARU3.LOG";
    auto log_has = [&](const char* text) { return read_file(log).find(text) != std::string::npos; };
    ASSERT_TRUE(wait_until([&] { return log_has("liefert 0 Datens"); }, 20000))
        << read_file(adir + "/err.txt");

    std::string objects = runtime + "/karu3";
    EXPECT_EQ(as_user(b, [&] { return attempts_of_b(objects, log); }), 0);
    std::string post = std::string(KARU3_BUILD_DIR) + "/karu3post";
    // b's posting tool, aimed at a's directory.
    Launch pb = launch_of(fb, b, bdir);
    pb.program = post;
    pb.env["XDG_RUNTIME_DIR"] = runtime;
    pb.args = {"\\SEM32\\KARU3_00"};
    Outcome o = run(pb);
    EXPECT_NE(o.exit_code, 0) << "b's post was taken";
    // b's own program in a's directory: refused, it takes no name of a's.
    Launch lb = launch_of(fb, b, bdir);
    lb.env["XDG_RUNTIME_DIR"] = runtime;
    lb.args = {"-E", "T:", "-I" + fb.ini};
    o = run(lb);
    EXPECT_EQ(o.exit_code, 1) << o.err;
    EXPECT_NE(o.err.find("karu3: " + objects + ": refused: "), std::string::npos) << o.err;
    // In its own directory b runs as its own instance 0 while a holds a's.
    lb.env["XDG_RUNTIME_DIR"] = runtime_b;
    o = run(lb);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(read_file(fb.work + "/karu3.dat"), expected_report(fb.root, "T:"));

    EXPECT_FALSE(log_has("liefert 4 Datens")) << "a scanned without a post of its own";
    // a's own post arrives: the instance was listening all along.
    Launch pa = launch_of(fa, a, adir);
    pa.program = post;
    pa.env["XDG_RUNTIME_DIR"] = runtime;
    pa.args = {"\\SEM32\\KARU3_00"};
    o = run(pa);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(wait_until([&] { return log_has("liefert 4 Datens"); }, 20000)) << read_file(log);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
