// Event semaphores: posts, resets and waits in the process; names held against other
// processes, freed by the kernel when the holder dies; posts from karu3post.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/platform/dos/dos_test_util.h"

// Checks event semaphores within one thread, between threads and between processes. Unnamed ones
// show the counting of posts, time limits and interruption; named ones show who may hold a name
// and how posts arrive from outside, through karu3post or DosOpenEventSem. Child processes report
// through their exit codes, and time limits are generous so that a busy machine still passes. The
// named tests each use a name of their own, and karu3post is started with this process's
// environment.
extern char** environ;

using std::chrono::milliseconds;
using std::chrono::steady_clock;

static double since(steady_clock::time_point t)
{
    // The steady clock does not jump when the system time is set, so the differences can be
    // trusted as durations.
    return std::chrono::duration<double>(steady_clock::now() - t).count();
}

// Runs karu3post NAME; its exit code, with its standard error in *err.
static int karu3post(const std::string& name, std::string* err)
{
    std::string prog = std::string(KARU3_BUILD_DIR) + "/karu3post";
    std::string errfile = karu3_test_home() + "/karu3post.err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard error goes to a file that is emptied on each run, so *err holds the messages of
    // this run only.
    posix_spawn_file_actions_addopen(&fa, 2, errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {(char*)prog.c_str(), (char*)name.c_str(), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // -1 stands for a program that did not start, and below for one ended by a signal; neither can
    // be mistaken for an exit code, which is 0 to 255.
    if (rc != 0) return -1;
    int status;
    waitpid(pid, &status, 0);
    if (err) *err = read_file(errfile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DosPostEventSem, PostsCollapseUntilReset)
{
    HEV hev;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem(nullptr, &hev, 0, FALSE));
    // Starts at a value the call must overwrite, which shows that the count is stored even when
    // the answer is ERROR_ALREADY_RESET.
    ULONG count = 99;
    EXPECT_EQ(ERROR_ALREADY_RESET, DosResetEventSem(hev, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(ERROR_TIMEOUT, DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN));
    EXPECT_EQ(NO_ERROR, DosPostEventSem(hev));
    EXPECT_EQ(ERROR_ALREADY_POSTED, DosPostEventSem(hev));
    EXPECT_EQ(ERROR_ALREADY_POSTED, DosPostEventSem(hev));
    // Posted until reset: any number of waits pass.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(NO_ERROR, DosWaitEventSem(hev, SEM_INDEFINITE_WAIT));
    EXPECT_EQ(NO_ERROR, DosResetEventSem(hev, &count));
    // Posts that found the semaphore already posted count too: one that succeeded and two that did
    // not make 3.
    EXPECT_EQ(3u, count);
    EXPECT_EQ(ERROR_ALREADY_RESET, DosResetEventSem(hev, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(ERROR_TIMEOUT, DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN));
    EXPECT_EQ(NO_ERROR, DosCloseEventSem(hev));
    EXPECT_EQ(ERROR_INVALID_HANDLE, DosPostEventSem(hev));

    HEV posted;
    // The last argument sets the starting state: with TRUE the first wait passes without a post.
    ASSERT_EQ(NO_ERROR, DosCreateEventSem(nullptr, &posted, 0, TRUE));
    EXPECT_EQ(NO_ERROR, DosWaitEventSem(posted, SEM_IMMEDIATE_RETURN));
    DosCloseEventSem(posted);
}

TEST(DosWaitEventSem, TimesOutOrWakesOnAPostFromAnotherThread)
{
    HEV hev;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem(nullptr, &hev, 0, FALSE));
    auto t0 = steady_clock::now();
    EXPECT_EQ(ERROR_TIMEOUT, DosWaitEventSem(hev, 150));
    // Slightly under the 150 ms asked for, to leave room for rounding.
    EXPECT_GE(since(t0), 0.14);
    EXPECT_LT(since(t0), 1.0);
    std::thread poster([&] {
        std::this_thread::sleep_for(milliseconds(100));
        DosPostEventSem(hev);
    });
    t0 = steady_clock::now();
    EXPECT_EQ(NO_ERROR, DosWaitEventSem(hev, 5000));
    // The post comes after about 100 ms and the limit is 5 s, so a return within a second means
    // the post ended the wait.
    EXPECT_LT(since(t0), 1.0);
    poster.join();
    DosCloseEventSem(hev);
}

TEST(DosWaitEventSem, StoppedThreadIsInterruptedAtOnce)
{
    struct Shared {
        HEV hev;
        // Both threads touch these fields without a lock, hence the atomics.
        std::atomic<int> waiting{0};
        std::atomic<APIRET> first{0}, second{0};
        std::atomic<bool> done{false};
    } sh;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem(nullptr, &sh.hev, 0, FALSE));
    int tid = _beginthread(
        [](void* p) {
            auto* s = (Shared*)p;
            s->waiting = 1;
            s->first = DosWaitEventSem(s->hev, SEM_INDEFINITE_WAIT);
            // The stop must last: a wait begun after the first interruption has to end at once
            // too, not after its 10 s.
            s->second = DosWaitEventSem(s->hev, 10000);
            s->done = true;
        },
        nullptr, 8192, &sh);
    ASSERT_NE(-1, tid);
    while (!sh.waiting)
        std::this_thread::sleep_for(milliseconds(1));
    // The flag is set just before the wait begins, so this pause gives the thread time to be
    // inside it.
    std::this_thread::sleep_for(milliseconds(50));
    auto t0 = steady_clock::now();
    EXPECT_EQ(NO_ERROR, DosKillThread((TID)tid));
    // Gives up after 5 s, so a thread that does not wake fails the test instead of hanging it.
    while (!sh.done && since(t0) < 5)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_TRUE(sh.done);
    EXPECT_LT(since(t0), 0.5);
    EXPECT_EQ(ERROR_INTERRUPT, sh.first.load());
    EXPECT_EQ(ERROR_INTERRUPT, sh.second.load());
    DosCloseEventSem(sh.hev);
}

TEST(DosCreateEventSem, HeldNameGives285AndIsFreeAfterClose)
{
    HEV a, b;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem("\\SEM32\\KARU3_TO_00", &a, 0, FALSE));
    EXPECT_EQ(ERROR_DUPLICATE_NAME, DosCreateEventSem("\\SEM32\\KARU3_TO_00", &b, 0, FALSE));
    // Another process of the user sees it held too.
    EXPECT_EQ(0, run_in_child([] {
                  HEV c;
                  return DosCreateEventSem("\\SEM32\\KARU3_TO_00", &c, 0, FALSE) ==
                                 ERROR_DUPLICATE_NAME
                             ? 0
                             : 1;
              }));
    EXPECT_EQ(NO_ERROR, DosCloseEventSem(a));
    ASSERT_EQ(NO_ERROR, DosCreateEventSem("\\SEM32\\KARU3_TO_00", &b, 0, FALSE));
    DosCloseEventSem(b);
}

TEST(DosCreateEventSem, NameOfAKilledHolderIsFreeAgain)
{
    // The child reports through this pipe once it has tried to take the name, and the read below
    // blocks until then.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        HEV hev;
        char c = DosCreateEventSem("\\SEM32\\KARU3_01", &hev, 0, FALSE) == NO_ERROR ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Holds the name until SIGKILL, which leaves the process no chance to clean up; the name
        // can only come free through the kernel.
        for (;;)
            pause();
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    HEV hev;
    EXPECT_EQ(ERROR_DUPLICATE_NAME, DosCreateEventSem("\\SEM32\\KARU3_01", &hev, 0, FALSE));
    std::string err;
    EXPECT_EQ(0, karu3post("\\SEM32\\KARU3_01", &err)) << err;  // the holder lives
    kill(pid, SIGKILL);
    // kill only sends the signal. Waiting makes sure the holder is gone before the name is tried
    // again.
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(1, karu3post("\\SEM32\\KARU3_01", &err));
    ASSERT_EQ(NO_ERROR, DosCreateEventSem("\\SEM32\\KARU3_01", &hev, 0, FALSE));
    // What was written for the dead holder is no post for the new one.
    EXPECT_EQ(ERROR_TIMEOUT, DosWaitEventSem(hev, 100));
    DosCloseEventSem(hev);
    close(ready[0]);
    close(ready[1]);
}

TEST(Karu3post, WakesAThreadWaitingOnTheName)
{
    HEV hev;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem("\\SEM32\\KARU3_00", &hev, 0, FALSE));
    // A value none of the expected answers has, so finding it later shows that the wait has not
    // returned.
    std::atomic<APIRET> rc{1234};
    std::thread waiter([&] { rc = DosWaitEventSem(hev, 10000); });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(1234u, rc.load());
    std::string err;
    auto t0 = steady_clock::now();
    EXPECT_EQ(0, karu3post("\\SEM32\\KARU3_00", &err)) << err;
    waiter.join();
    EXPECT_LT(since(t0), 2.0);
    EXPECT_EQ(NO_ERROR, rc.load());
    // Several posts from outside collapse into one post of the semaphore.
    ULONG count;
    // Clears the post that woke the waiter, so the count below starts from zero.
    ASSERT_EQ(NO_ERROR, DosResetEventSem(hev, &count));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(0, karu3post("\\sem32\\karu3_00", &err)) << err;
    EXPECT_EQ(NO_ERROR, DosWaitEventSem(hev, 2000));
    // Lets late posts arrive before the reset; one that came after it would spoil the last wait.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(NO_ERROR, DosResetEventSem(hev, &count));
    // How many arrive as separate posts depends on when they are read, so anything from 1 to 3 is
    // right.
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 3u);
    EXPECT_EQ(ERROR_TIMEOUT, DosWaitEventSem(hev, 50));
    DosCloseEventSem(hev);
}

TEST(Karu3post, MissingOrBadNameExitsOneWithAMessage)
{
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"\\SEM32\\KARU3_NOBODY", "keine Semaphore"},
        {"\\PIPE\\KARU3", "kein Semaphorenname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(1, karu3post(c.name, &err));
        EXPECT_NE(std::string::npos, err.find(c.says)) << err;
        // The message must repeat the name as it was given.
        EXPECT_NE(std::string::npos, err.find(c.name)) << err;
    }
    HEV hev;
    EXPECT_EQ(ERROR_SEM_NOT_FOUND, DosOpenEventSem("\\SEM32\\KARU3_NOBODY", &hev));
}

TEST(DosOpenEventSem, AnotherProcessPostsButAnotherUserCannot)
{
    HEV hev;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem("\\SEM32\\KARU3_PG_00", &hev, 0, FALSE));
    // The exit code names the step that failed: 1 open, 2 post, 3 close.
    auto poster = [] {
        HEV h;
        if (DosOpenEventSem("\\SEM32\\KARU3_PG_00", &h) != NO_ERROR) return 1;
        if (DosPostEventSem(h) != NO_ERROR) return 2;
        return DosCloseEventSem(h) == NO_ERROR ? 0 : 3;
    };
    int status = run_in_child([&] {
        // Groups and group id go while the process still has the right to change them; the user id
        // comes last.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 77;
        return poster();
    });
    if (status != 77) {
        // It does not matter which step refuses the other user, as long as no post reaches the
        // holder.
        EXPECT_NE(0, status);
        EXPECT_EQ(ERROR_TIMEOUT, DosWaitEventSem(hev, 100));
    }
    // The same steps succeed without the change of user, so the refusal above was due to the user.
    EXPECT_EQ(0, run_in_child(poster));
    EXPECT_EQ(NO_ERROR, DosWaitEventSem(hev, 2000));
    // In the holder's own process the name opens the same semaphore.
    HEV same;
    ASSERT_EQ(NO_ERROR, DosOpenEventSem("\\SEM32\\KARU3_PG_00", &same));
    ULONG count;
    // NO_ERROR here means the child's post was still set: a wait does not use it up, and this
    // second handle sees the same state.
    EXPECT_EQ(NO_ERROR, DosResetEventSem(same, &count));
    EXPECT_EQ(NO_ERROR, DosCloseEventSem(same));
    EXPECT_EQ(NO_ERROR, DosPostEventSem(hev));  // still open after one close
    DosCloseEventSem(hev);
}
