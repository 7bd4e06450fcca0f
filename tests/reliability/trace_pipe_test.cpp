// A reader of the trace pipe that stops reading with the pipe full, or that goes away in the
// middle of a run: the run never waits on it, dies of no SIGPIPE, and loses no line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/batch_run.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"

static size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Everything the reader end holds now.
static std::string drain(int fd)
{
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        got.append(buf, (size_t)n);
    return got;
}

TEST(TracePipe, AReaderThatStallsOrLeavesNeitherHoldsUpTheRunNorLosesALine)
{
    enum Reader { STALLS_FULL, LEAVES_AFTER_THE_FIRST_LINE };
    struct Case {
        const char* what;
        Reader reader;
    } cases[] = {{"stalls with the pipe full", STALLS_FULL},
                 {"leaves after the first line", LEAVES_AFTER_THE_FIRST_LINE}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = karu3_test_home() + "/pipe" + std::to_string(n++);
        BatchFixture f = make_batch_fixture(dir);
        // The FIFO is there before the run, as a run before this one leaves it.
        std::string runtime = dir + "/runtime";
        for (const std::string& d : {runtime, runtime + "/karu3", runtime + "/karu3/PIPE"})
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
        std::string fifo = runtime + "/karu3/PIPE/KARU3";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Read and write: the reader end stays open however the pipe is used.
        int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        size_t filler = 0;
        if (c.reader == STALLS_FULL) {
            std::string block(4096, 'x');
            ssize_t w;
            while ((w = write(reader, block.data(), block.size())) > 0)
                filler += (size_t)w;
            while ((w = write(reader, "x", 1)) > 0)
                filler += (size_t)w;
            ASSERT_GT(filler, 0u);
        }

        Launch l;
        l.env = batch_env(f);
        l.env["XDG_RUNTIME_DIR"] = runtime;
        l.cwd = f.work;
        l.args = {"-E", "-L", "T:", "-I" + f.ini};
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = launch(l, dir + "/err.txt");
        std::string from_pipe;
        if (c.reader == LEAVES_AFTER_THE_FIRST_LINE) {
            // Both ends of ours stay open until the first line is read, so no end-of-file comes
            // before the run writes; then the reader leaves with everything the pipe took.
            pollfd p = {reader, POLLIN, 0};
            while (from_pipe.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
                char ch;
                if (read(reader, &ch, 1) != 1) break;
                from_pipe += ch;
            }
            from_pipe += drain(reader);
            close(reader);
            reader = -1;
        }
        int code = wait_child(pid, 60000);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(code, 0) << read_file(dir + "/err.txt");
        std::string log = read_file(f.state + "/karu3/KARU3.LOG");
        // Every trace line pauses the run 40 ms; a write that waited would add seconds.
        size_t lines = count_of(log, "\n") + 1;
        EXPECT_LT(secs, 0.04 * (double)lines + 5.0 * karu3_test_slowdown);

        if (c.reader == STALLS_FULL) {
            // A full pipe takes no line, and that is no write error: each line is in the file.
            EXPECT_EQ(count_of(log, "Pipewrite Err"), 0u) << log;
            EXPECT_EQ(count_of(log, "pipeconnect err"), 0u) << log;
            EXPECT_EQ(count_of(log, "| KARU3 Started at "), 1u) << log;
            EXPECT_EQ(count_of(log, "| KARU3 normal end\n"), 1u) << log;
            std::string left = drain(reader);
            EXPECT_EQ(left, std::string(filler, 'x')) << "the pipe took part of a line";
        } else {
            // The reader had the first line whole; the rest went to the file once each.
            EXPECT_EQ(count_of(from_pipe, "| KARU3 Started at "), 1u) << from_pipe;
            EXPECT_EQ(from_pipe.back(), '\n') << "a line was split";
            for (const char* line :
                 {"| KARU3 Started at ", "Pfad_Messen=[T:]", "| KARU3 normal end\n"})
                EXPECT_EQ(count_of(from_pipe + log, line), 1u) << line << "\n" << log;
            EXPECT_EQ(count_of(log, "| KARU3 normal end\n"), 1u) << log;
        }
        if (reader >= 0) close(reader);
        EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root, "T:"));
    }
}
