// Memory runs out while a huge tree is scanned: the run ends in order with code 1 and says so,
// instead of dying of an uncaught allocation failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/batch_run.h"
#include "tests/support/child.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"
#include "tests/support/proc.h"

TEST(OutOfMemory, DuringAHugeScanTheRunEndsWithCode1AndSaysSo)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator ends the process itself when memory runs out";
#endif
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/memory");
    // 300 × 300 directories with long names: some 20 MB of tree, grown all through the scan.
    std::string long_name(150, 'n');
    for (int i = 0; i < 300; i++) {
        std::string top = f.root + "/huge" + std::to_string(i);
        ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
        for (int j = 0; j < 300; j++)
            ASSERT_EQ(mkdir((top + "/" + long_name + std::to_string(j)).c_str(), 0755), 0);
    }
    Launch l;
    l.env = batch_env(f);
    l.env["KARU3_SCAN_THREADS"] = "2";  // a scan long enough to outlast the window's first drawing
    l.cwd = f.work;
    l.args = {"-E", "-L", "T:", "-I" + f.ini};
    std::string err_file = f.work + "/../err.txt";
    std::string log_file = f.state + "/karu3/KARU3.LOG";
    pid_t pid = launch(l, err_file);
    // Memory runs out the way it does on a huge drive: the window is up and drawn ("no data
    // yet"), the scan under way. From then on the run may grow by no more than 2 MB (or the
    // room tests/reliability/oom_stress asks for).
    const char* room_mb = std::getenv("KARU3_TEST_MEMORY_ROOM_MB");
    rlim_t room = (room_mb && *room_mb ? std::strtoul(room_mb, nullptr, 10) : 2) << 20;
    wait_until(
        [&] {
            return holds_open(pid, f.root) &&
                   read_file(log_file).find("liefert 0 Datens") != std::string::npos;
        },
        10000);
    kill(pid, SIGSTOP);
    bool under_way = holds_open(pid, f.root);
    if (!under_way) kill(pid, SIGKILL);
    ASSERT_TRUE(under_way) << "no scan under way once the window was drawn";
    rlim_t now = data_size(pid);
    ASSERT_GT(now, 0u);
    struct rlimit limit = {now + room, now + room};
    ASSERT_EQ(prlimit(pid, RLIMIT_DATA, &limit, nullptr), 0);
    kill(pid, SIGCONT);
    int code = wait_child(pid, 30000);
    if (code == -1) kill(pid, SIGKILL);

    std::string err = read_file(err_file);
    EXPECT_EQ(code, 1) << err;
    EXPECT_NE(err.find("KARU3 V1.42: Speicher beim Einlesen ausgegangen\n"), std::string::npos)
        << err;
    std::string log = read_file(log_file);
    EXPECT_NE(log.find("Pfad_Lesen     |lesedir     |"), std::string::npos) << log;
    EXPECT_NE(log.find("| Speichermangel bei DIR lesen"), std::string::npos) << log;
    EXPECT_FALSE(std::ifstream(f.work + "/karu3.dat").good()) << "a report of half a tree";
}
