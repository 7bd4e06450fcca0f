// Threads, sleep, beep and process end: ids, cooperative stops, handlers of the window system.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "platform/dos/dos_handlers.h"
#include "tests/platform/dos/dos_test_util.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Exercises the Dos thread, sleep, beep, exit, environment and system-info calls with real threads
// and a child process. Workers that report back write atomics in a struct on the test's stack, so
// the test has to see them finish before that struct goes out of scope. The exit test reports
// through a pipe instead, because its process may end at any step. Waits that could hang on a
// failure are mostly polling loops bounded by this helper, which gives elapsed seconds on a clock
// that never steps back.
static double since(steady_clock::time_point t)
{
    return std::chrono::duration<double>(steady_clock::now() - t).count();
}

TEST(BeginThread, RunsEachThreadWithItsArgumentAndADistinctId)
{
    // The starting values are the opposite of what is expected, so a worker that never ran cannot
    // pass by accident.
    struct Slot {
        std::atomic<int> ran{0};
        std::atomic<BOOL> stop_seen{TRUE};
    } slots[8];
    std::set<int> ids;
    for (auto& s : slots) {
        int id = _beginthread(
            [](void* p) {
                auto* s = (Slot*)p;
                // Stored before ran: the test waits for ran to become 1 and may then read
                // stop_seen without a further wait.
                s->stop_seen = DosQueryThreadStop();
                s->ran = 1;
            },
            nullptr, 8192, &s);
        ASSERT_NE(-1, id);
        ids.insert(id);
    }
    // The set drops duplicates, so 8 means that no two ids were equal. An early worker may end
    // before a later one starts, so this also requires that its id is not handed out again at
    // once.
    EXPECT_EQ(8u, ids.size());
    EXPECT_EQ(0u, ids.count(1));  // 1 is the first thread
    for (auto& s : slots) {
        auto t0 = steady_clock::now();
        // The five-second limit turns a thread that never runs into a failed expectation instead
        // of a hang.
        while (!s.ran && since(t0) < 5)
            std::this_thread::sleep_for(milliseconds(1));
        EXPECT_EQ(1, s.ran.load());
        EXPECT_EQ((BOOL)FALSE, s.stop_seen.load());
    }
    EXPECT_EQ(-1, _beginthread(nullptr, nullptr, 0, nullptr));
}

TEST(DosKillThread, StopsASleepAndRaisesTheFlagOfThatThreadOnly)
{
    struct Shared {
        std::atomic<int> phase{0};
        std::atomic<APIRET> sleep_rc{0}, again_rc{0};
        std::atomic<BOOL> flag{FALSE};
    } sh;
    int tid = _beginthread(
        [](void* p) {
            auto* s = (Shared*)p;
            s->phase = 1;
            // Twenty seconds is far beyond the half second allowed below, so only a sleep cut
            // short by the stop can pass.
            s->sleep_rc = DosSleep(20000);
            s->flag = DosQueryThreadStop();
            // The stop is not used up by the first interrupted sleep: this one has to return
            // ERROR_INTERRUPT as well.
            s->again_rc = DosSleep(20000);
            s->phase = 2;
        },
        nullptr, 0, &sh);
    ASSERT_NE(-1, tid);
    while (sh.phase != 1)
        std::this_thread::sleep_for(milliseconds(1));
    // The worker sets phase to 1 before it calls DosSleep, so this pause gives it time to be
    // inside the sleep when the stop comes.
    std::this_thread::sleep_for(milliseconds(30));
    auto t0 = steady_clock::now();
    EXPECT_EQ(NO_ERROR, DosKillThread((TID)tid));
    while (sh.phase != 2 && since(t0) < 5)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_LT(since(t0), 0.5);
    EXPECT_EQ(ERROR_INTERRUPT, sh.sleep_rc.load());
    EXPECT_EQ(ERROR_INTERRUPT, sh.again_rc.load());
    EXPECT_EQ((BOOL)TRUE, sh.flag.load());
    // Asked on the test's own thread, whose flag must stay down while the worker's is up.
    EXPECT_EQ((BOOL)FALSE, DosQueryThreadStop());
    // The thread has ended: its id is no more.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(ERROR_INVALID_THREADID, DosKillThread((TID)tid));
    EXPECT_EQ(ERROR_INVALID_THREADID, DosKillThread(999999));
}

TEST(DosSleep, SleepsTheTimeGiven)
{
    auto t0 = steady_clock::now();
    EXPECT_EQ(NO_ERROR, DosSleep(60));
    // The lower bound leaves 5 ms for clock granularity; there is no upper bound because a busy
    // machine may wake the thread late.
    EXPECT_GE(since(t0), 0.055);
    EXPECT_EQ(NO_ERROR, DosSleep(0));
}

static std::atomic<ULONG> beep_freq{0}, beep_ms{0};

TEST(DosBeep, GoesToTheHandlerWhenThereIsOne)
{
    EXPECT_EQ(NO_ERROR, DosBeep(440, 300));  // no handler: silent
    dos_set_beep_handler([](ULONG f, ULONG ms) {
        beep_freq = f;
        beep_ms = ms;
    });
    EXPECT_EQ(NO_ERROR, DosBeep(880, 5));
    EXPECT_EQ(880u, beep_freq.load());
    EXPECT_EQ(5u, beep_ms.load());
    // Null removes the handler. The next beep still succeeds, and beep_freq stays at 880 instead
    // of becoming 440.
    dos_set_beep_handler(nullptr);
    EXPECT_EQ(NO_ERROR, DosBeep(440, 300));
    EXPECT_EQ(880u, beep_freq.load());
}

// The write end of the pipe, kept at file level so that the lambdas without captures can reach it.
static int exit_pipe = -1;

TEST(DosExit, WorkerHandsTheEndToTheHandlerOrEndsTheProcess)
{
    struct Case {
        bool handler;
        ULONG action;
        int status;       // the process's exit status
        std::string out;  // what the handler and the threads told the pipe
    } cases[] = {
        {true, EXIT_PROCESS, 42, "wh7"},  // the handler ends the process with 42
        {false, EXIT_PROCESS, 7, "w"},
        {false, EXIT_THREAD, 0, "wm"},  // only the thread ends; main goes on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        int p[2];
        ASSERT_EQ(0, pipe(p));
        int status = run_in_child([&] {
            close(p[0]);
            exit_pipe = p[1];
            if (c.handler)
                dos_set_exit_handler([](ULONG code) {
                    char msg[8];
                    int n = snprintf(msg, sizeof msg, "h%u", code);
                    // Statuses 3, 4 and 5 mark failed pipe writes, so they cannot be mistaken for
                    // the expected 42, 7 or 0.
                    if (write(exit_pipe, msg, (size_t)n) != n) _exit(3);
                    _exit(42);
                });
            // Static because the thread function captures nothing and could not read a local
            // variable.
            static ULONG action;
            action = c.action;
            int tid = _beginthread(
                [](void*) {
                    if (write(exit_pipe, "w", 1) != 1) _exit(4);
                    DosExit(action, 7);
                    if (write(exit_pipe, "!", 1) != 1) _exit(4);  // never reached
                },
                nullptr, 0, nullptr);
            // Until the thread has gone (its id is unknown then), or the process ends.
            for (int i = 0; i < 1000 && DosKillThread((TID)tid) != ERROR_INVALID_THREADID; i++)
                DosSleep(10);
            // Reached when only the worker ended, which gives "wm" and status 0; under
            // EXIT_PROCESS an "m" in the output would be a failure.
            if (write(exit_pipe, "m", 1) != 1) return 5;
            return 0;
        });
        // The parent's copy of the write end must be closed, or read would never report the end of
        // the data and the loop below would hang.
        close(p[1]);
        std::string out;
        char buf[64];
        ssize_t n;
        while ((n = read(p[0], buf, sizeof buf)) > 0)
            out.append(buf, (size_t)n);
        close(p[0]);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.out, out);
    }
}

TEST(DosWaitThread, ReturnsOnceTheThreadHasEndedAndItsRecordIsGone)
{
    struct Shared {
        std::atomic<bool> go{false};
        std::atomic<TID> own{0};
        std::atomic<APIRET> self_wait{0};
        int written = 0;  // plain: the wait must order it before the reader
    } sh;
    int id = _beginthread(
        [](void* p) {
            auto* s = (Shared*)p;
            while (!s->go)
                std::this_thread::sleep_for(milliseconds(1));
            TID own = s->own;
            s->self_wait = DosWaitThread(&own, DCWW_WAIT);  // no thread waits for itself
            s->written = 42;
        },
        nullptr, 0, &sh);
    ASSERT_NE(-1, id);
    TID tid = (TID)id;
    // Set before go is raised, so the worker is sure to read its real id when it tries to wait for
    // itself.
    sh.own = tid;
    // The worker is still held back by go, so it cannot have ended yet and the answer does not
    // depend on timing.
    EXPECT_EQ((APIRET)ERROR_THREAD_NOT_TERMINATED, DosWaitThread(&tid, DCWW_NOWAIT));
    sh.go = true;
    EXPECT_EQ((APIRET)NO_ERROR, DosWaitThread(&tid, DCWW_WAIT));
    EXPECT_EQ(42, sh.written);
    EXPECT_EQ((APIRET)ERROR_INVALID_THREADID, sh.self_wait.load());
    // Gone: neither a second wait nor a stop finds it.
    EXPECT_EQ((APIRET)ERROR_INVALID_THREADID, DosWaitThread(&tid, DCWW_WAIT));
    EXPECT_EQ((APIRET)ERROR_INVALID_THREADID, DosKillThread(tid));
    // The thread is already gone here, so this result shows that a bad option is reported ahead of
    // an unknown id.
    EXPECT_EQ((APIRET)ERROR_INVALID_PARAMETER, DosWaitThread(&tid, 7));
}

TEST(DosScanEnv, TheValueNowOrNotFound)
{
    setenv("KARU3_SCAN_ENV_PROBE", "12", 1);
    PCSZ value = nullptr;
    ASSERT_EQ((APIRET)NO_ERROR, DosScanEnv("KARU3_SCAN_ENV_PROBE", &value));
    EXPECT_STREQ("12", value);
    setenv("KARU3_SCAN_ENV_PROBE", "", 1);
    // Asked again after each change, so an answer remembered from the first call would fail.
    ASSERT_EQ((APIRET)NO_ERROR, DosScanEnv("KARU3_SCAN_ENV_PROBE", &value));
    EXPECT_STREQ("", value);
    unsetenv("KARU3_SCAN_ENV_PROBE");
    EXPECT_EQ((APIRET)ERROR_ENVVAR_NOT_FOUND, DosScanEnv("KARU3_SCAN_ENV_PROBE", &value));
}

TEST(DosQuerySysInfo, ProcessorsAsTheSystemCountsThem)
{
    ULONG n = 0;
    ASSERT_EQ((APIRET)NO_ERROR,
              DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &n, sizeof n));
    // hardware_concurrency may return 0 when the count is unknown; the call is then expected to
    // report 1.
    EXPECT_EQ(std::max(1u, std::thread::hardware_concurrency()), n);
    EXPECT_EQ((APIRET)ERROR_INVALID_PARAMETER, DosQuerySysInfo(1, 1, &n, sizeof n));
    // Two bytes cannot hold a ULONG, so the call must refuse the buffer.
    EXPECT_EQ((APIRET)ERROR_INVALID_PARAMETER,
              DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &n, 2));
}
