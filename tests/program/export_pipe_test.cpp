// An export to standard output whose reader has gone ends at the first failed write: one line
// and exit code 1, without walking the rest of the drive.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/program/transfer_run.h"
#include "tests/support/env.h"
#include "tests/support/launch.h"
#include "tests/support/tracer.h"

namespace fs = std::filesystem;

namespace {

// Our standard output, while it lives, a pipe whose reader is closed: children we start write
// into nothing and get EPIPE.
class ReaderGone {
  public:
    ReaderGone()
    {
        int p[2];
        EXPECT_EQ(pipe(p), 0);
        close(p[0]);
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(p[1], STDOUT_FILENO);
        close(p[1]);
    }
    ~ReaderGone()
    {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

// T: with 600 directories of 20 files each: far more export than the first write takes.
BatchFixture make_wide_fixture(const std::string& dir)
{
    BatchFixture f = make_batch_fixture(dir);
    for (int d = 0; d < 600; ++d) {
        std::string sub = f.root + "/wide/d" + std::to_string(d);
        fs::create_directories(sub);
        for (int i = 0; i < 20; ++i)
            std::ofstream(sub + "/file-with-a-longer-name-" + std::to_string(i)).close();
    }
    return f;
}

}  // namespace

TEST(ExportPipe, AReaderThatHasGoneEndsTheRunWithOneLineAtTheFirstFailedWrite)
{
    BatchFixture f = make_wide_fixture(karu3_test_home() + "/pipe");
    Launch l;
    l.env = batch_env(f);
    l.cwd = f.work;
    l.args = {"--export", "-", "T:"};
    const struct {
        const char* lang;
        const char* line;
    } cases[] = {
        {"C.UTF-8", "karu3: -: Schreibfehler (Fehler 109)\n"},
        {"en_US.UTF-8", "karu3: -: write error (error 109)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        l.env["LANG"] = c.lang;
        Outcome o;
        auto start = std::chrono::steady_clock::now();
        {
            ReaderGone gone;
            o = run(l, 20000);
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(o.exit_code, 1);
        std::vector<std::string> lines = lines_of(o.err);
        std::erase_if(lines,
                      [](const std::string& s) { return s.rfind("QStandardPaths", 0) == 0; });
        std::string err;
        for (const std::string& s : lines)
            err += s + "\n";
        EXPECT_EQ(err, c.line);
        EXPECT_LT(seconds, 5 * karu3_test_slowdown);
    }

    // Under ptrace: after the write that failed, hardly another directory is listed.
    int listings = 0, after_failure = 0;
    bool failed = false;
    Traced t;
    {
        ReaderGone gone;  // nothing may fail aloud meanwhile: our own output is gone too
        t = run_until(l, [&](const Syscall& s) {
            if (s.nr == SYS_getdents64) {
                ++listings;
                if (failed) ++after_failure;
            }
            if (s.nr == SYS_write && s.args[0] == STDOUT_FILENO && s.ret == -EPIPE) failed = true;
            return false;
        });
    }
    if (!t.traceable) GTEST_SKIP() << "ptrace is not allowed here";
    EXPECT_EQ(t.exit_code, 1);
    EXPECT_TRUE(failed);
    // 600 directories and more: each listed once or twice; a walk that went on would list them.
    EXPECT_GT(listings - after_failure, 20) << "the first write came too late to tell";
    EXPECT_LT(after_failure, 5) << "of " << listings << " listings";
}
