// The trace log: exact line bytes, the pipe with a real reader, the file, threads, and silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/trace.h"
#include "tests/support/child.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// The place of the pipe as a Linux reader sees it, below the test's own home. It must match where
// log_open creates the pipe, or start_reader would wait in vain.
static std::string fifo_path()
{
    return karu3_test_home() + "/runtime/karu3/PIPE/KARU3";
}

class Trace : public ::testing::Test {
  protected:
    void SetUp() override
    {
        log_path = karu3_test_home() + "/state/karu3/KARU3.LOG";
        // The whole directory goes, so each test starts without a log, and a test can also tell
        // whether the directory was created again.
        fs::remove_all(fs::path(log_path).parent_path());
        trace_on = 1;
        pipe_active = 1;
    }
    // The other globals may stay as they are, since tests elsewhere that trace set them first.
    void TearDown() override { trace_on = 0; }
    std::string log() { return read_file(log_path); }
    // Lines straight to the file, as after a failed pipe creation.
    void file_only()
    {
        // SetUp has removed the log's directory, so it is made again here for tests that do not
        // call log_open.
        pipe_active = 0;
        fs::create_directories(fs::path(log_path).parent_path());
    }
};

TEST_F(Trace, LinesWithoutReaderGoToTheFileInExactForm)
{
    log_open();
    // pipe_rc holds the result of the latest pipe operation and is overwritten by the next trace
    // call, so the value is copied at once.
    ULONG connect_rc = pipe_rc;
    ASSERT_NE(connect_rc, 0u) << "no reader has opened the pipe";
    // The function is cut to 15 characters, "liefere_Ausgabe", and the source loses its
    // directories. The text holds "%s" and must be logged byte for byte.
    trace("liefere_Ausgabedaten", "D:\\src\\lesedir", 7, "100% [a%sb]\n");
    ULONG write_rc = pipe_rc;
    // 12345 has five digits and widens the column instead of being cut. The text has no newline
    // and none is added, so the next "Pipewrite Err" continues on the same line.
    trace("main", "karu3", 12345, "no end");
    trace("f", "averyverylongsourcename", 0, "x\n");
    log_old();

    char connect[128], pipe_err[64];
    std::snprintf(connect, sizeof connect, "log_open: pipeconnect err %u (NOW LOGGING IN FILE)\n",
                  (unsigned)connect_rc);
    std::snprintf(pipe_err, sizeof pipe_err, "Pipewrite Err %u \n", (unsigned)write_rc);
    // 109 and 157 are a reader that went away; without any reader the failure is announced.
    ASSERT_NE(write_rc, (ULONG)ERROR_BROKEN_PIPE);
    ASSERT_NE(write_rc, (ULONG)ERROR_DISCARDED);
    // The connect error comes once, and then each line follows its own announcement of the failed
    // write.
    std::string expected = std::string(connect) + pipe_err +
                           "liefere_Ausgabe|lesedir     |0007| 100% [a%sb]\n" + pipe_err +
                           "main           |karu3       |12345| no end" + pipe_err +
                           "f              |averyverylon|0000| x\n";
    EXPECT_EQ(log(), expected);
}

// A name passed as an argument may hold "%s" or "%n" and still appears as plain text, since the
// format is the one string that is interpreted.
TEST_F(Trace, FormattedTextsAreBoundedAndNamesAreNeverFormats)
{
    file_only();
    std::string name = "dir %s %n %d";
    tracef("messen", "lesedir", 1, "[%s] %ld\n", name.c_str(), 42L);
    // 400 characters are cut to 255. The 35 bytes before the text do not count towards that limit,
    // and the newline is not added back.
    std::string long_name(400, 'n');
    tracef("messen", "lesedir", 2, "%s", long_name.c_str());
    // The composed text holds at most 255 characters.
    EXPECT_EQ(log(),
              "messen         |lesedir     |0001| [dir %s %n %d] 42\n"
              "messen         |lesedir     |0002| " +
                  std::string(255, 'n'));
}

TEST_F(Trace, NothingAtAllWhileTracingIsOff)
{
    trace_on = 0;
    log_open();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        trace("main", "karu3", i, "silent\n");
        tracef("main", "karu3", i, "%s\n", "silent");
        log_append("silent\n");
    }
    // These are 60 calls. One logged line pauses for at least about 40 milliseconds, as the next
    // test shows, so a single call that paused would already break the limit.
    auto spent = std::chrono::steady_clock::now() - start;
    log_old();
    EXPECT_LT(spent, std::chrono::milliseconds(40)) << "a trace call paused";
    EXPECT_FALSE(fs::exists(log_path));
    // log_open must not even create the directory while tracing is off.
    EXPECT_FALSE(fs::exists(fs::path(log_path).parent_path()));
}

TEST_F(Trace, EachLinePausesItsCaller)
{
    file_only();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        trace("main", "karu3", i, "x\n");
    // Three lines must take 120 milliseconds together, so 40 for each. The test sets no upper
    // limit, because a busy machine may add any delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
}

// Starts cat on the pipe with its output in a file and waits until it has the pipe open.
static ChildProcess start_reader(const std::string& out)
{
    ChildProcess cat = start_child({"/bin/cat", fifo_path()}, out.c_str());
    EXPECT_GT(cat.pid, 0);
    // Without this wait the next trace call could run before cat has opened the pipe, and its line
    // would go to the file instead.
    EXPECT_TRUE(wait_until([&] { return holds_open(cat.pid, fifo_path()); }));
    return cat;
}

TEST_F(Trace, PipeWithAReaderThatComesAndGoes)
{
    log_open();
    // This line goes to the file together with the one "Pipewrite Err" the test expects there.
    trace("main", "karu3", 1, "before any reader\n");

    std::string out1 = karu3_test_home() + "/reader1.txt";
    ChildProcess cat = start_reader(out1);
    trace("main", "karu3", 2, "to the first reader\n");
    EXPECT_EQ(pipe_rc, 0u);
    const std::string line2 = "main           |karu3       |0002| to the first reader\n";
    // cat copies on its own schedule, so the output is polled. Comparing the whole file also shows
    // that the first line was not delivered late.
    EXPECT_TRUE(wait_until([&] { return read_file(out1) == line2; })) << read_file(out1);
    stop_child(&cat, SIGTERM);

    trace("main", "karu3", 3, "after the reader\n");
    // A reader that has left gives another result than a pipe nobody ever opened, and the line
    // falls back to the file.
    EXPECT_EQ(pipe_rc, (ULONG)ERROR_BROKEN_PIPE);

    std::string out2 = karu3_test_home() + "/reader2.txt";
    ChildProcess again = start_reader(out2);
    trace("main", "karu3", 4, "to the second reader\n");
    const std::string line4 = "main           |karu3       |0004| to the second reader\n";
    EXPECT_TRUE(wait_until([&] { return read_file(out2) == line4; })) << read_file(out2);
    // The log is closed while the second reader is still there, and cat is stopped afterwards.
    log_old();
    stop_child(&again, SIGTERM);

    std::string text = log();
    EXPECT_EQ(text.find("to the first reader"), std::string::npos);
    EXPECT_EQ(text.find("to the second reader"), std::string::npos);
    // A reader that has gone is no error worth a line of its own.
    EXPECT_NE(text.find("Pipewrite Err"), std::string::npos);
    EXPECT_NE(text.find("| before any reader\n"), std::string::npos);
    size_t after = text.find("main           |karu3       |0003| after the reader\n");
    ASSERT_NE(after, std::string::npos) << text;
    EXPECT_EQ(text.rfind("Pipewrite Err", after), text.find("Pipewrite Err")) << text;
}

// Each call writes two pieces, the announcement and the line. They must stay together even when
// four threads trace at once.
TEST_F(Trace, LinesOfSeveralThreadsNeverInterleave)
{
    log_open();  // no reader: every line comes with its "Pipewrite Err" line before it
    const int threads = 4, lines = 12;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            // Each thread repeats its own letter 150 times, so foreign bytes inside a line would
            // show. The text has 160 bytes and stays below the 255 that tracef keeps.
            std::string text =
                "thread " + std::to_string(t) + " " + std::string(150, 'a' + t) + "\n";
            for (int i = 0; i < lines; ++i) {
                tracef("worker", "threads", i, "%s", text.c_str());
            }
        });
    for (std::thread& w : workers)
        w.join();
    // Called after the joins, so no worker can still be tracing when the log is closed and read.
    log_old();

    std::istringstream in(log());
    std::string line;
    std::getline(in, line);  // the connect error
    static const std::regex pipe_err(R"(Pipewrite Err [0-9]+ )");
    // The first letter is captured and must be followed by 149 copies of itself, 150 in all. The
    // line numbers run from 0000 to 0011 and fit the pattern.
    static const std::regex worker(
        R"(worker         \|threads     \|00[0-9][0-9]\| thread ([0-3]) ([a-d])\2{149})");
    int count = 0;
    // The log is read in pairs, first the announcement and then the worker's line. Any mixing of
    // threads breaks one of the two matches.
    while (std::getline(in, line)) {
        ASSERT_TRUE(std::regex_match(line, pipe_err)) << line;
        ASSERT_TRUE(std::getline(in, line));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, worker)) << line;
        // The letter must belong to the thread number: thread 2 writes 'c'.
        EXPECT_EQ(m[2].str()[0], 'a' + std::stoi(m[1].str()));
        ++count;
    }
    // 4 threads with 12 lines give 48 pairs, so a lost line is noticed as well.
    EXPECT_EQ(count, threads * lines);
}

TEST_F(Trace, LogFileIsPrivateAndAppendedAcrossRuns)
{
    file_only();
    trace("main", "karu3", 1, "first\n");
    trace("main", "karu3", 2, "second\n");
    EXPECT_EQ(
        log(),
        "main           |karu3       |0001| first\nmain           |karu3       |0002| second\n");
    // The file may be read and written by its owner and by nobody else, as it holds names from the
    // user's directories.
    EXPECT_EQ(fs::status(log_path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}
