// Other users against our named objects and a running instance: a post from another user never
// arrives, and nobody else opens our trace pipe, reads our log or takes our names, not even
// while the real program runs beside the other user's. A directory for the objects that is a
// symlink, a FIFO or someone else's is refused at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/dos.h"
#include "tests/support/batch_run.h"
#include "tests/support/child.h"
#include "tests/support/env.h"
#include "tests/support/launch.h"

namespace fs = std::filesystem;

static std::string objects_dir()
{
    return karu3_test_home() + "/runtime/karu3";
}

// What another user tries against the objects of ours; each attempt must fail.
static int attempts_of_another_user(const std::string& log, const std::string& post)
{
    int failures = 0;
    HEV hev = 0;
    if (DosOpenEventSem("\\SEM32\\KARU3_TO_00", &hev) == NO_ERROR) {
        DosPostEventSem(hev);
        failures |= 1;
    }
    if (DosCreateEventSem("\\SEM32\\KARU3_00", &hev, DC_SEM_SHARED, FALSE) == NO_ERROR)
        failures |= 2;
    // Straight at the files, bypassing the platform.
    int fd = open((objects_dir() + "/SEM32/KARU3_TO_00").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0 || errno != EACCES) failures |= 4;
    if (fd >= 0 && write(fd, "p", 1) == 1) failures |= 8;
    fd = open((objects_dir() + "/PIPE/KARU3").c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0 || errno != EACCES) failures |= 16;
    fd = open(log.c_str(), O_RDONLY);
    if (fd >= 0 || errno != EACCES) failures |= 32;
    // The posting tool, run by that user.
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(post.c_str(), post.c_str(), "\\SEM32\\KARU3_TO_00", (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) failures |= 64;
    return failures;
}

TEST(OtherUsers, CannotPostOurSemaphoresOpenOurPipeReadOurLogOrTakeOurNames)
{
    if (!can_change_user()) GTEST_SKIP() << "needs root to act as another user";
    HEV drawing = 0, scan = 0;
    ASSERT_EQ(DosCreateEventSem("\\SEM32\\KARU3_TO_00", &drawing, DC_SEM_SHARED, FALSE),
              (APIRET)NO_ERROR);
    ASSERT_EQ(DosCreateEventSem("\\SEM32\\KARU3_00", &scan, DC_SEM_SHARED, FALSE),
              (APIRET)NO_ERROR);
    HPIPE pipe = 0;
    ASSERT_EQ(DosCreateNPipe("\\PIPE\\KARU3", &pipe, NP_ACCESS_OUTBOUND | NP_NOINHERIT,
                             NP_NOWAIT | NP_TYPE_BYTE | NP_READMODE_BYTE | 1, 4096, 0, 0),
              (APIRET)NO_ERROR);
    // The log as the trace makes it; its directory may be open to everyone.
    std::string log = karu3_test_home() + "/state/KARU3.LOG";
    chmod((karu3_test_home() + "/state").c_str(), 0755);
    chmod(karu3_test_home().c_str(), 0755);
    HFILE file = 0;
    ASSERT_EQ(DosOpenAppend(log.c_str(), &file), (APIRET)NO_ERROR);
    ULONG written = 0;
    DosWrite(file, "secret\n", 7, &written);
    DosClose(file);
    // Even with the runtime directory itself open to everyone, our own directory is not.
    chmod((karu3_test_home() + "/runtime").c_str(), 0755);

    std::string post = runnable_by_all(std::string(KARU3_BUILD_DIR) + "/karu3post");
    for (uid_t uid : {kNobody, kOtherUser}) {
        SCOPED_TRACE(uid);
        EXPECT_EQ(as_user(uid, [&] { return attempts_of_another_user(log, post); }), 0);
    }
    EXPECT_EQ(DosWaitEventSem(drawing, 200), (APIRET)ERROR_TIMEOUT)
        << "a post of another user arrived";
    // Our own post still arrives, so the wait above could have seen one.
    HEV mine = 0;
    ASSERT_EQ(DosOpenEventSem("\\SEM32\\KARU3_TO_00", &mine), (APIRET)NO_ERROR);
    EXPECT_EQ(DosPostEventSem(mine), (APIRET)NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(drawing, 2000), (APIRET)NO_ERROR);
    DosCloseEventSem(mine);
    DosCloseEventSem(drawing);
    DosCloseEventSem(scan);
    DosClose(pipe);
}

// The directory the objects would live in is prepared by someone hostile.
TEST(ObjectDirectory, ASymlinkAFifoOrAnotherUsersDirectoryIsRefusedAtOnce)
{
    enum Kind { SYMLINK, FIFO, FOREIGN_DIR, OPEN_DIR };
    struct Case {
        const char* what;
        Kind kind;
        bool refused;
    } cases[] = {
        {"symlink to a directory of ours", SYMLINK, true},
        {"FIFO", FIFO, true},
        {"directory of another user", FOREIGN_DIR, true},
        {"our own directory open to everyone", OPEN_DIR, false},
    };
    const char* saved = getenv("XDG_RUNTIME_DIR");
    std::string keep = saved ? saved : "";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind == FOREIGN_DIR && !can_change_user()) continue;
        std::string base = karu3_test_home() + "/hostile" + std::to_string(n++);
        fs::create_directory(base);
        std::string dir = base + "/karu3";
        std::string target = base + "/elsewhere";
        switch (c.kind) {
            case SYMLINK:
                fs::create_directory(target);
                ASSERT_TRUE(plant(PLANT_SYMLINK, dir, 0, (uid_t)-1, target));
                break;
            case FIFO:
                ASSERT_TRUE(plant(PLANT_FIFO, dir, 0600));
                break;
            case FOREIGN_DIR:
                ASSERT_TRUE(plant(PLANT_DIR, dir, 0777, kNobody));
                break;
            case OPEN_DIR:
                ASSERT_TRUE(plant(PLANT_DIR, dir, 0777));
                break;
        }
        setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
        HEV hev = 0;
        auto t0 = std::chrono::steady_clock::now();
        APIRET rc = DosCreateEventSem("\\SEM32\\KARU3_TO_00", &hev, DC_SEM_SHARED, FALSE);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0)
                      .count();
        EXPECT_LT(ms, 1000) << "the call blocked";
        EXPECT_EQ(rc != NO_ERROR, c.refused) << rc;
        if (hev) DosCloseEventSem(hev);
        if (c.kind == SYMLINK) {
            EXPECT_TRUE(fs::is_empty(target)) << "the symlink was followed";
        }
        if (c.kind == FOREIGN_DIR) {
            EXPECT_TRUE(fs::is_empty(dir)) << "something was made inside";
        }
        if (c.kind == OPEN_DIR) {
            EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
        }
    }
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedThreads = true;
#else
constexpr bool kSanitizedThreads = false;
#endif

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
    if (kSanitizedThreads)
        GTEST_SKIP() << "the program's window runs Qt, which the thread sanitizer does not follow";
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

    std::string foreign = "gehört Benutzer " + std::to_string(b);
    struct Case {
        const char* what;
        const char* reason;
    } cases[] = {
        {"a directory of the squatter's, open to all", foreign.c_str()},
        {"a symlink to the squatter's directory", "ist ein symbolischer Link"},
        {"a FIFO of the squatter's", "ist ein FIFO"},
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
                              if (kind == 0) return plant(PLANT_DIR, squat) ? 0 : 1;
                              if (mkdir(inside.c_str(), 0777) != 0) return 1;
                              if (kind == 1)
                                  return plant(PLANT_SYMLINK, squat, 0, (uid_t)-1, inside) ? 0 : 1;
                              return plant(PLANT_FIFO, squat, 0666) ? 0 : 1;
                          }),
                  0);
        Outcome o = run(l, 15000);
        ASSERT_NE(o.exit_code, -1) << "the run waited";
        EXPECT_EQ(o.exit_code, 1) << o.err;
        EXPECT_NE(o.err.find("karu3: " + squat + ": abgelehnt: " + c.reason), std::string::npos)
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
    if (kSanitizedThreads)
        GTEST_SKIP() << "the program's window runs Qt, which the thread sanitizer does not follow";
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
    EXPECT_NE(o.err.find("karu3: " + objects + ": abgelehnt: "), std::string::npos) << o.err;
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
