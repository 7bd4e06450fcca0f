// Other users against our named objects: a post from another user never arrives, and nobody
// else opens our trace pipe, reads our log or takes our names. A directory for the objects
// that is a symlink, a FIFO or someone else's is refused at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/dos.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

static std::string objects_dir()
{
    return karu3_test_home() + "/runtime/karu3";
}

// What another user tries against the objects of ours; each attempt must fail.
static int attempts_of_another_user(const std::string& log)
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
    std::string post = std::string(KARU3_BUILD_DIR) + "/karu3post";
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

    for (uid_t uid : {kNobody, kOtherUser}) {
        SCOPED_TRACE(uid);
        EXPECT_EQ(as_user(uid, [&] { return attempts_of_another_user(log); }), 0);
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
                fs::create_directory_symlink(target, dir);
                break;
            case FIFO:
                ASSERT_EQ(mkfifo(dir.c_str(), 0600), 0);
                break;
            case FOREIGN_DIR:
                fs::create_directory(dir);
                chmod(dir.c_str(), 0777);
                give_to(dir, kNobody);
                break;
            case OPEN_DIR:
                fs::create_directory(dir);
                chmod(dir.c_str(), 0777);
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
