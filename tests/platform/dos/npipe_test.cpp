// The trace pipe with real readers: cat that comes and goes, a reader that does not read,
// a second holder, and no SIGPIPE ever.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <thread>

#include "tests/platform/dos/dos_test_util.h"

extern char** environ;

static std::string fifo_path(const char* leaf)
{
    return karu3_test_home() + "/runtime/karu3/PIPE/" + leaf;
}

static APIRET create_pipe(const char* name, HPIPE* h)
{
    return DosCreateNPipe(name, h, NP_ACCESS_OUTBOUND,
                          NP_NOWAIT | NP_TYPE_BYTE | NP_READMODE_BYTE | 1, 260, 260, 50);
}

static APIRET write_text(HPIPE h, const std::string& s)
{
    ULONG n = 0;
    APIRET rc = DosWrite(h, s.data(), (ULONG)s.size(), &n);
    if (rc == NO_ERROR && n != s.size()) return 9999;
    return rc;
}

// cat FIFO > out, as a separate process.
static pid_t start_cat(const std::string& fifo, const std::string& out)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    char* argv[] = {(char*)"cat", (char*)fifo.c_str(), nullptr};
    pid_t pid = -1;
    posix_spawnp(&pid, "cat", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

TEST(DosWrite, PipeWithAReaderThatComesAndGoes)
{
    signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end this test process
    HPIPE h;
    ASSERT_EQ(NO_ERROR, create_pipe("\\PIPE\\KARU3", &h));
    EXPECT_EQ(ERROR_PIPE_NOT_CONNECTED, DosConnectNPipe(h));
    EXPECT_EQ(ERROR_PIPE_NOT_CONNECTED, write_text(h, "nobody reads this\n"));

    std::string out = karu3_test_home() + "/cat.out";
    pid_t cat = start_cat(fifo_path("KARU3"), out);
    ASSERT_GT(cat, 0);
    // cat opens the FIFO in its own time; the pipe is ready whenever it comes.
    APIRET rc = ERROR_PIPE_NOT_CONNECTED;
    for (int i = 0; i < 500 && rc == ERROR_PIPE_NOT_CONNECTED; i++) {
        rc = write_text(h, "first line\n");
        if (rc == ERROR_PIPE_NOT_CONNECTED) DosSleep(5);
    }
    ASSERT_EQ(NO_ERROR, rc);
    std::string expect = "first line\n";
    for (int i = 0; i < 50; i++) {
        std::string line = "line " + std::to_string(i) + " %s %n\n";
        ASSERT_EQ(NO_ERROR, write_text(h, line));
        expect += line;
    }
    kill(cat, SIGTERM);
    waitpid(cat, nullptr, 0);
    // The reader has gone: 109 once, then no reader at all.
    APIRET gone = write_text(h, "after the reader left\n");
    EXPECT_EQ(ERROR_BROKEN_PIPE, gone);
    EXPECT_EQ(ERROR_PIPE_NOT_CONNECTED, write_text(h, "still nobody\n"));
    EXPECT_EQ(ERROR_PIPE_NOT_CONNECTED, DosConnectNPipe(h));
    // cat may have read some lines it had not written out when it was killed; what it
    // wrote is a prefix of what was sent, in whole lines.
    std::string got = read_file(out);
    EXPECT_EQ(0u, expect.compare(0, got.size(), got));
    EXPECT_TRUE(got.empty() || got.back() == '\n');

    // A new reader gets the lines from then on.
    std::string out2 = karu3_test_home() + "/cat2.out";
    pid_t cat2 = start_cat(fifo_path("KARU3"), out2);
    rc = ERROR_PIPE_NOT_CONNECTED;
    for (int i = 0; i < 500 && rc == ERROR_PIPE_NOT_CONNECTED; i++) {
        rc = DosConnectNPipe(h);
        if (rc == ERROR_PIPE_NOT_CONNECTED) DosSleep(5);
    }
    ASSERT_EQ(NO_ERROR, rc);
    EXPECT_EQ(NO_ERROR, write_text(h, "to the second reader\n"));
    EXPECT_EQ(NO_ERROR, DosDisConnectNPipe(h));
    EXPECT_EQ(NO_ERROR, DosClose(h));
    waitpid(cat2, nullptr, 0);  // cat ends when the writer closes
    EXPECT_EQ("to the second reader\n", read_file(out2));
}

TEST(DosCreateNPipe, OneHolderAtATime)
{
    HPIPE a, b;
    ASSERT_EQ(NO_ERROR, create_pipe("\\PIPE\\KARU3", &a));
    EXPECT_NE(NO_ERROR, create_pipe("\\PIPE\\KARU3", &b));
    EXPECT_EQ(0, run_in_child([] {
                  HPIPE c;
                  return create_pipe("\\PIPE\\KARU3", &c) != NO_ERROR ? 0 : 1;
              }));
    EXPECT_EQ(NO_ERROR, DosClose(a));
    ASSERT_EQ(NO_ERROR, create_pipe("\\PIPE\\KARU3", &b));
    EXPECT_EQ(ERROR_INVALID_PARAMETER,
              DosCreateNPipe("\\PIPE\\IN", &a, NP_ACCESS_INBOUND, NP_NOWAIT | 1, 260, 260, 50));
    DosClose(b);
}

TEST(DosWrite, LineThePipeCannotTakeWholeIsRefusedWhole)
{
    signal(SIGPIPE, SIG_DFL);
    HPIPE h;
    ASSERT_EQ(NO_ERROR, create_pipe("\\PIPE\\KARU3_FULL", &h));
    // A reader that never reads: the pipe fills up.
    int rd = open(fifo_path("KARU3_FULL").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    std::string line(299, 'x');
    line += '\n';
    int taken = 0;
    APIRET rc = NO_ERROR;
    for (int i = 0; i < 100000 && rc == NO_ERROR; i++) {
        rc = write_text(h, line);
        if (rc == NO_ERROR) taken++;
    }
    EXPECT_NE(NO_ERROR, rc);
    EXPECT_NE(ERROR_BROKEN_PIPE, rc);
    EXPECT_GT(taken, 10);
    // A line longer than PIPE_BUF is refused or taken, never cut.
    std::string big(100000, 'y');
    big += '\n';
    APIRET big_rc = write_text(h, big);
    std::string all;
    char buf[65536];
    ssize_t n;
    while ((n = read(rd, buf, sizeof buf)) > 0)
        all.append(buf, (size_t)n);
    size_t expect = (size_t)taken * line.size() + (big_rc == NO_ERROR ? big.size() : 0);
    EXPECT_EQ(expect, all.size());
    EXPECT_EQ(std::string::npos, all.substr(0, (size_t)taken * line.size()).find('y'));
    // Room again: the next line goes through whole.
    EXPECT_EQ(NO_ERROR, write_text(h, line));
    EXPECT_EQ((ssize_t)line.size(), read(rd, buf, sizeof buf));
    close(rd);
    EXPECT_EQ(ERROR_BROKEN_PIPE, write_text(h, line));
    DosClose(h);
}
