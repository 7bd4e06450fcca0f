// Running instances of the real program: at most four, and each one wakes by its names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include "tests/support/batch_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// A window of the real program on the offscreen platform, with its own log.
struct Instance {
    BatchFixture f;
    pid_t pid = -1;
    std::string log() const { return read_file(f.state + "/karu3/KARU3.LOG"); }
};

static Instance start_instance(const std::string& dir, const std::vector<std::string>& extra,
                               uint16_t auto_start = 1)
{
    Instance in;
    in.f = make_batch_fixture(dir);
    put_profile(in.f.ini, "Global", "Auto_Start", &auto_start, 2);
    auto env = batch_env(in.f);
    env["QT_QPA_PLATFORM"] = "offscreen";
    std::vector<std::string> args = {"-L", "T:", "-I" + in.f.ini};
    args.insert(args.end(), extra.begin(), extra.end());
    in.pid = spawn_karu3(in.f, args, env, dir + "/stderr.txt");
    return in;
}

static bool wait_for(const std::function<bool()>& done, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The instance holds its semaphores once it traces its paths.
static bool running(const Instance& in)
{
    return in.log().find("Pfad_Anzeige=[T:]") != std::string::npos;
}

static void stop(Instance& in)
{
    if (in.pid <= 0) return;
    kill(in.pid, SIGKILL);
    waitpid(in.pid, nullptr, 0);
    in.pid = -1;
}

TEST(Instances, FifthInstanceEndsWithCode1)
{
    std::vector<Instance> four;
    for (int i = 0; i < 4; ++i) {
        four.push_back(start_instance(karu3_test_home() + "/i" + std::to_string(i), {}));
        ASSERT_TRUE(wait_for([&] { return running(four.back()); }, 15000)) << four.back().log();
    }
    Instance fifth = start_instance(karu3_test_home() + "/i4", {});
    int code = wait_child(fifth.pid, 15000);
    fifth.pid = -1;
    EXPECT_EQ(code, 1);
    std::string log = fifth.log();
    EXPECT_NE(log.find("--- Programm Terminated coz Semaphore not created ---"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Pfad_Messen="), std::string::npos) << "no window for the fifth";
    // The four still run.
    for (Instance& in : four) {
        EXPECT_EQ(wait_child(in.pid, 0), -1);
        stop(in);
    }
}

// Without Auto_Start nothing is measured until another process posts the scan semaphore.
TEST(Instances, PostedScanSemaphoreMakesARunningInstanceScan)
{
    Instance in = start_instance(karu3_test_home() + "/post", {}, 0);
    ASSERT_TRUE(wait_for([&] { return running(in); }, 15000)) << in.log();
    // The first drawing finds no figures.
    ASSERT_TRUE(
        wait_for([&] { return in.log().find("liefert 0 Datens") != std::string::npos; }, 10000))
        << in.log();
    EXPECT_EQ(in.log().find("liefert 4 Datens"), std::string::npos);

    std::string post = std::string(KARU3_BUILD_DIR) + "/karu3post '\\SEM32\\KARU3_00'";
    ASSERT_EQ(std::system(post.c_str()), 0);
    // The scan's end wakes the drawing, which finds the drive's four entries.
    EXPECT_TRUE(
        wait_for([&] { return in.log().find("liefert 4 Datens") != std::string::npos; }, 10000))
        << in.log();
    stop(in);
}
