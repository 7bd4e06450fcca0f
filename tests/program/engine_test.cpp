// The engine between real processes: instance numbers, posts from outside, the trace pipe.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/trace.h"
#include "tests/support/child.h"
#include "tests/support/env.h"
#include "tests/unit/scan/scan_fixture.h"

static std::string karu3post()
{
    return std::string(KARU3_BUILD_DIR) + "/karu3post";
}

static ChildProcess start_host(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {engine_host()};
    argv.insert(argv.end(), args.begin(), args.end());
    return start_child(argv);
}

// A host keeps its number while its stdin stays open, so the four started here hold 0 to 3
// together.
TEST(Instances, AFifthIsRefusedAndAKilledOnesNumberIsFreeAgain)
{
    std::string first_log = karu3_test_home() + "/first.log";
    std::vector<ChildProcess> hosts;
    for (int n = 0; n < 4; ++n) {
        hosts.push_back(start_host(n == 0 ? std::vector<std::string>{"sem", first_log}
                                          : std::vector<std::string>{"sem"}));
        // The host prints only after init_semaphore has returned, so waiting for its line makes
        // the numbers follow the order of starting.
        EXPECT_EQ(read_line(&hosts.back()), "instance " + std::to_string(n));
    }
    // The first 35 characters are the fixed-width prefix: two name fields of 15 and 12, a line
    // number of 4, three bars and a space. Only the message behind them is compared.
    EXPECT_EQ(read_file(first_log).substr(35),
              ">Info: DosPostSem([\\SEM32\\KARU3_TO_00]) for trigger KARU3\n");

    std::string fifth_log = karu3_test_home() + "/fifth.log";
    ChildProcess fifth = start_host({"sem", fifth_log});
    EXPECT_EQ(read_line(&fifth), "refused 285");
    EXPECT_EQ(finish_child(&fifth), 1);
    // Characters 29 to 32 are the source line number, taken from the log itself, so that field
    // alone may change without failing the comparison.
    EXPECT_EQ(read_file(fifth_log),
              "init_semaphore |semaphor    |" + read_file(fifth_log).substr(29, 4) +
                  "| --- Error 'CreateEventSem(\\SEM32\\KARU3_TO_03)' Error:285\n");

    // The kernel lets go of a killed holder's names.
    stop_child(&hosts[1], SIGKILL);
    // 0, 2 and 3 are still held, so 1 is the only number to be had.
    ChildProcess again = start_host({"sem"});
    EXPECT_EQ(read_line(&again), "instance 1");
    EXPECT_EQ(finish_child(&again), 0);
    for (ChildProcess& h : hosts)
        if (h.pid > 0) {
            EXPECT_EQ(finish_child(&h), 0);
        }
    // All gone: the next one is 00 again.
    ChildProcess fresh = start_host({"sem"});
    EXPECT_EQ(read_line(&fresh), "instance 0");
    finish_child(&fresh);
}

TEST(Karu3post, WakesMessenInAnotherProcess)
{
    make_dir("posted/a");
    make_file("posted/a/f", 10);
    make_file("posted/g", 20);
    ChildProcess host = start_host({"messen", program_of("posted")});
    ASSERT_EQ(read_line(&host), "instance 0");
    EXPECT_EQ(read_line(&host, 300), "") << "nothing happens before a request";
    // Round 0 finds f and g, round 1 also more0: 2 files, then 3. The file made at the end of
    // round 1 comes after the last scan.
    for (int i = 0; i < 2; ++i) {
        ChildProcess post = start_child({karu3post(), "\\SEM32\\KARU3_00"});
        EXPECT_EQ(finish_child(&post), 0);
        EXPECT_EQ(read_line(&host), "scan count=2 files=" + std::to_string(2 + i));
        make_file("posted/a/more" + std::to_string(i), 5);
    }
    // The drawing semaphore of the instance can be posted from outside too.
    ChildProcess redraw = start_child({karu3post(), "\\SEM32\\KARU3_TO_00"});
    EXPECT_EQ(finish_child(&redraw), 0);
    // more1 exists by now, so a new scan would say 4; 3 shows that the post only made the host
    // print again.
    EXPECT_EQ(read_line(&host), "scan count=2 files=3") << "the tree of the last scan";
    EXPECT_EQ(finish_child(&host), 0);
    ChildProcess none = start_child({karu3post(), "\\SEM32\\KARU3_00"});
    EXPECT_EQ(finish_child(&none), 1) << "no instance holds the name any more";
}

TEST(TracePipe, ASecondInstanceUsesTheFileOnly)
{
    ChildProcess holder = start_host({"pipe", karu3_test_home() + "/holder.log"});
    // The holder prints after its log_open, so waiting here puts our own attempt second. The
    // number behind "pipe" is left open.
    std::string line = read_line(&holder);
    ASSERT_EQ(line.rfind("pipe ", 0), 0u) << line;
    trace_on = 1;
    log_path = karu3_test_home() + "/second.log";
    log_open();
    // Kept for the first line expected in the log, which quotes this code.
    ULONG rc = pipe_rc;
    EXPECT_NE(rc, 0u);
    EXPECT_EQ(pipe_active, 0);
    trace("main", "karu3", 9, "file only\n");
    log_old();
    // The trace globals belong to the test process, so tracing goes off again for the tests that
    // follow.
    trace_on = 0;
    char create[96];
    std::snprintf(create, sizeof create, "log_open: pipecreate  err %u (mit_snoop=0;)\n",
                  (unsigned)rc);
    std::string text = read_file(log_path);
    EXPECT_EQ(text.substr(0, std::strlen(create)), create);
    EXPECT_NE(text.find("main           |karu3       |0009| file only\n"), std::string::npos);
    EXPECT_EQ(text.find("Pipewrite"), std::string::npos);
    EXPECT_EQ(finish_child(&holder), 0);
}
