// Several processes on one profile: no lost values, no torn values, waiting for a lock.
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/prf.h"
#include "tests/platform/prf/prf_fixture.h"

using PrfSharing = PrfDir;

// Starts `count` children that wait until all are forked and then run `work(i)`; its result
// is the child's exit code. Returns the pids; write one byte per child to `*go` to start.
static std::vector<pid_t> start_children(int count, const std::function<int(int)>& work, int* go)
{
    // One pipe serves all the children: they block in read, and one byte lets one of them go.
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::vector<pid_t> pids;
    for (int i = 0; i < count; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            // With the write end closed here, a parent that goes away without writing gives read
            // an end of file, and the child exits with 100 instead of hanging.
            close(fds[1]);
            char c;
            if (read(fds[0], &c, 1) != 1) _exit(100);
            // _exit skips the exit handlers and buffered output that the child copied from the
            // test process.
            _exit(work(i));
        }
        pids.push_back(pid);
    }
    close(fds[0]);
    *go = fds[1];
    return pids;
}

static void release(int go, int count)
{
    std::string bytes(count, 'g');
    ASSERT_EQ(write(go, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(go);
}

// Waits for the child and folds both ways of ending into one number: codes below 200 are the
// child's own, higher ones a signal. A child killed by SIGKILL, signal 9, gives 209, and -1 means
// the wait itself failed.
static int exit_code(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// The value process `writer` stores in its round `round`: one repeated byte, so a torn
// value would show.
static std::string pattern(int writer, int round)
{
    // Letter and length both depend on the writer, so a mix of two values matches neither. Writer
    // 2 in round 39 gives 500 + 200 + 4 = 704 times 'C'.
    return std::string(500 + writer * 100 + round % 7, (char)('A' + writer));
}

static std::string key_of(int writer, int round)
{
    char key[32];
    snprintf(key, sizeof key, "W%d_%d", writer, round);
    return key;
}

TEST_F(PrfSharing, FourProcessesWritingAtOnceLoseNoValue)
{
    const std::string file = path("KARU3.INI");
    constexpr int writers = 4, rounds = 40;
    // The result is the number of failed calls, capped at 98 so that it cannot be mistaken for 99
    // (no handle) or 100 (no start byte).
    auto work = [&](int w) {
        int failures = 0;
        // Opened after the fork, because an SQLite connection must not be carried from one process
        // into another.
        HINI kept = PrfOpenProfile(0, file.c_str());  // like the display settings' handle
        if (!kept) return 99;
        for (int r = 0; r < rounds; r++) {
            std::string key = key_of(w, r);
            // Rounds stay below 1000, so no two keys share a value: writer 3 in round 39 stores
            // 3039.
            ULONG value = (ULONG)(w * 1000 + r);
            // Odd rounds use the handle that stays open and even rounds a fresh one, so both ways
            // of writing compete for the file.
            if (r % 2) {
                failures += !PrfWriteProfileData(kept, "Global", key.c_str(), &value, 4);
            } else {  // like a single-value write: a handle of its own
                HINI once = PrfOpenProfile(0, file.c_str());
                failures += !once || !PrfWriteProfileData(once, "Global", key.c_str(), &value, 4);
                if (once) PrfCloseProfile(once);
            }
            std::string shared = pattern(w, r);
            failures +=
                !PrfWriteProfileData(kept, "Slice", "Color", shared.data(), (ULONG)shared.size());
        }
        PrfCloseProfile(kept);
        return failures > 98 ? 98 : failures;
    };
    int go = -1;
    std::vector<pid_t> pids = start_children(writers, work, &go);
    ASSERT_EQ(pids.size(), (size_t)writers);
    release(go, writers);
    // All writers must have ended before the check below, or keys could still be missing.
    for (pid_t pid : pids)
        EXPECT_EQ(exit_code(pid), 0) << "writes that failed in " << pid;

    HINI h = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(h, NULLHANDLE);
    for (int w = 0; w < writers; w++) {
        for (int r = 0; r < rounds; r++) {
            std::string key = key_of(w, r);
            // len goes in as the buffer size and comes back as the bytes copied, so it is set anew
            // for each query.
            ULONG got = 0, len = 4;
            ASSERT_TRUE(PrfQueryProfileData(h, "Global", key.c_str(), &got, &len)) << key;
            EXPECT_EQ(got, (ULONG)(w * 1000 + r)) << key;
        }
    }
    // The key all of them wrote holds one writer's last value, whole.
    char buf[2000];
    ULONG len = sizeof buf;
    ASSERT_TRUE(PrfQueryProfileData(h, "Slice", "Color", buf, &len));
    // The first byte names the writer. It is checked for range before it is used to rebuild the
    // expected value.
    int writer = buf[0] - 'A';
    ASSERT_GE(writer, 0);
    ASSERT_LT(writer, writers);
    // Whoever wrote last, it was that writer's final round, since a writer goes through its rounds
    // in order. If writer 1 won, 500 + 100 + 4 = 604 times 'B' is expected.
    EXPECT_EQ(std::string(buf, len), pattern(writer, rounds - 1));
    PrfCloseProfile(h);
}

TEST_F(PrfSharing, AReaderSeesTheOldValueOrTheNewOneNeverAPart)
{
    const std::string file = path("KARU3.INI");
    // The two values differ in letter and in length, so old bytes with the new length, or the
    // reverse, equal neither.
    const std::string a(3000, 'a'), b(9000, 'b');
    HINI h = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(h, NULLHANDLE);
    // Stored before the child starts, so the first query in the loop already finds a value.
    ASSERT_TRUE(PrfWriteProfileData(h, "App", "Value", a.data(), (ULONG)a.size()));

    auto work = [&](int) {
        HINI w = PrfOpenProfile(0, file.c_str());
        if (!w) return 99;
        int failures = 0;
        for (int i = 0; i < 150; i++) {
            const std::string& v = i % 2 ? a : b;
            failures += !PrfWriteProfileData(w, "App", "Value", v.data(), (ULONG)v.size());
        }
        PrfCloseProfile(w);
        return failures > 98 ? 98 : failures;
    };
    int go = -1;
    std::vector<pid_t> pids = start_children(1, work, &go);
    ASSERT_EQ(pids.size(), 1u);
    release(go, 1);
    std::string buf(b.size(), '\0');
    int status = 0;
    pid_t done = 0;
    do {  // read at least once after the writer has ended, too
        // WNOHANG returns 0 while the writer runs and its pid once it has ended. The query below
        // still follows in that last pass.
        done = waitpid(pids[0], &status, WNOHANG);
        ULONG len = (ULONG)buf.size();
        ASSERT_TRUE(PrfQueryProfileData(h, "App", "Value", buf.data(), &len));
        std::string got = buf.substr(0, len);
        ASSERT_TRUE(got == a || got == b)
            << "a value of " << len << " bytes starting " << got.substr(0, 8);
    } while (done == 0);
    // A failed waitpid also ends the loop, with -1, and status would then mean nothing.
    ASSERT_EQ(done, pids[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    PrfCloseProfile(h);
}

TEST_F(PrfSharing, AWriteWaitsForAnotherProcessThatHoldsTheFile)
{
    const std::string file = path("KARU3.INI");
    HINI h = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(h, NULLHANDLE);
    // Through this pipe the child reports that it has the lock. Without it the parent's write
    // could get in first and the test would measure no wait.
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    // The child keeps an exclusive lock for a second, as a slow instance might.
    auto work = [&](int) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return 97;
        // EXCLUSIVE takes the lock at once, whereas a plain BEGIN would put it off until the first
        // access.
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 96;
        if (write(held[1], "h", 1) != 1) return 95;
        usleep(1000 * 1000);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    };
    int go = -1;
    std::vector<pid_t> pids = start_children(1, work, &go);
    ASSERT_EQ(pids.size(), 1u);
    release(go, 1);
    char c;
    ASSERT_EQ(read(held[0], &c, 1), 1);

    auto t0 = std::chrono::steady_clock::now();
    ULONG v = 42;
    EXPECT_TRUE(PrfWriteProfileData(h, "App", "Key", &v, 4));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The child sleeps a full second after reporting the lock, and the clock starts on receipt of
    // that report. Half a second leaves room for scheduling delays and still rules out a write
    // that did not wait.
    EXPECT_GT(waited, 0.5);
    // Codes 95 to 97 tell which step of the child failed.
    EXPECT_EQ(exit_code(pids[0]), 0);
    ULONG got = 0, len = 4;
    EXPECT_TRUE(PrfQueryProfileData(h, "App", "Key", &got, &len));
    EXPECT_EQ(got, 42u);
    PrfCloseProfile(h);
}

// A writer killed in the middle of a large transaction, after SQLite has already written
// some of its pages into the file: what is left is a journal that must be rolled back.
static void kill_in_the_middle_of(const std::string& file, const std::string& statements)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            _exit(1);
        // About 2 MB of rows against a cache of 10 pages forces SQLite to write changed pages into
        // the file before any commit. The transaction is left open on purpose.
        std::string all = "PRAGMA cache_size = 10; BEGIN; " + statements;
        if (sqlite3_exec(db, all.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(2);
        // Sent after the statements have run, so the kill falls inside the open transaction.
        if (write(ready[1], "r", 1) != 1) _exit(3);
        pause();
        _exit(4);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // SIGKILL cannot be handled, so the child gets no chance to roll back or to delete its
    // journal.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // Without a journal left behind there would be nothing to roll back, and the callers' checks
    // would pass without testing anything.
    ASSERT_TRUE(std::filesystem::exists(file + "-journal"));
}

TEST_F(PrfSharing, AWriteCutShortByAKilledWriterIsRolledBackAtTheNextOpen)
{
    const std::string file = path("KARU3.INI");
    HINI h = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(h, NULLHANDLE);
    ASSERT_TRUE(PrfWriteProfileData(h, "Global", "DruckerName", "old", 3));
    // Closed before the crash, so that the open below is the first one to meet the leftover
    // journal.
    PrfCloseProfile(h);
    kill_in_the_middle_of(
        file,
        "UPDATE profile SET value = 'new'; WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM r WHERE i < 2000) INSERT INTO profile SELECT 'X', 'k' || i, "
        "randomblob(1000) FROM r;");

    h = PrfOpenProfile(0, file.c_str());
    ASSERT_NE(h, NULLHANDLE) << "a profile must not stay locked out after a crash";
    char buf[8] = {};
    ULONG len = sizeof buf;
    EXPECT_TRUE(PrfQueryProfileData(h, "Global", "DruckerName", buf, &len));
    EXPECT_EQ(std::string(buf, len), "old");
    ULONG size = 0;
    // Key k1 came from the killed transaction's INSERT, so it must have vanished together with the
    // changed value.
    EXPECT_FALSE(PrfQueryProfileSize(h, "X", "k1", &size));
    // Reading could work while the file is still locked against changes, so a write is tried as
    // well.
    EXPECT_TRUE(PrfWriteProfileData(h, "Global", "DruckerName", "next", 4));
    PrfCloseProfile(h);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

TEST_F(PrfSharing, AnotherProgramsInterruptedDatabaseIsLeftAsItIs)
{
    const std::string file = path("other.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES ('old');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    kill_in_the_middle_of(file,
                          "UPDATE t SET x = 'new'; WITH RECURSIVE r(i) AS (SELECT 1 UNION "
                          "ALL SELECT i + 1 FROM r WHERE i < 2000) INSERT INTO t SELECT "
                          "randomblob(1000) FROM r;");
    // Both files are captured after the kill and before the open, in their half-written state.
    std::string before = read_file(file), journal = read_file(file + "-journal");
    // This database has no profile table and must be refused. SQLite rolls a leftover journal back
    // by itself on an ordinary read, which would change the database and remove the journal; the
    // byte comparisons below catch that.
    EXPECT_EQ(PrfOpenProfile(0, file.c_str()), NULLHANDLE);
    EXPECT_EQ(read_file(file), before);
    EXPECT_EQ(read_file(file + "-journal"), journal);
}
