// Instance numbers and the three semaphores of an instance.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/semaphor.h"
#include "shell/trace.h"
#include "tests/support/child.h"
#include "tests/support/env.h"

// The text of each trace line, without the 35 bytes of function, source and line before it.
static std::vector<std::string> texts(const std::string& log)
{
    std::vector<std::string> out;
    std::string text = read_file(log);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size() - 1;
        out.push_back(text.substr(at, end + 1 - at));
        EXPECT_EQ(out.back().substr(0, 35).rfind("init_semaphore |semaphor    |", 0), 0u)
            << out.back();
        out.back().erase(0, 35);
        at = end + 1;
    }
    return out;
}

TEST(InitSemaphore, EachInstanceTakesTheFirstFreeNumberForAllThreeNames)
{
    trace_on = 1;
    pipe_active = 0;
    log_path = karu3_test_home() + "/sem.log";
    ASSERT_EQ(init_semaphore(), 0u);
    EXPECT_EQ(instance_number, 0);
    HEV first[3] = {sem_torte, sem_messen, sem_pfad_gefunden};
    // This process holds 00; the next instance within it gets 01 for every name.
    ASSERT_EQ(init_semaphore(), 0u);
    EXPECT_EQ(instance_number, 1);
    EXPECT_EQ(texts(log_path),
              (std::vector<std::string>{
                  ">Info: DosPostSem([\\SEM32\\KARU3_TO_00]) for trigger KARU3\n",
                  ">Info: DosPostSem([\\SEM32\\KARU3_TO_01]) for trigger KARU3\n"}));
    for (HEV h : first)
        EXPECT_NE(h, sem_torte);
    // The three names of 01 exist and reach this instance's semaphores.
    const char* names[3] = {"\\SEM32\\KARU3_TO_01", "\\SEM32\\KARU3_01", "\\SEM32\\KARU3_PG_01"};
    HEV mine[3] = {sem_torte, sem_messen, sem_pfad_gefunden};
    for (int i = 0; i < 3; ++i) {
        HEV opened;
        ASSERT_EQ(DosOpenEventSem(names[i], &opened), 0u) << names[i];
        ASSERT_EQ(DosPostEventSem(opened), 0u);
        ASSERT_EQ(DosWaitEventSem(mine[i], 2000), 0u) << names[i];
        ULONG posts;
        DosResetEventSem(mine[i], &posts);
        DosCloseEventSem(opened);
    }
    // Two more fill the four numbers; the fifth is refused.
    ASSERT_EQ(init_semaphore(), 0u);
    ASSERT_EQ(init_semaphore(), 0u);
    EXPECT_EQ(instance_number, 3);
    EXPECT_EQ(init_semaphore(), (APIRET)ERROR_DUPLICATE_NAME);
    EXPECT_EQ(texts(log_path).back(),
              "--- Error 'CreateEventSem(\\SEM32\\KARU3_TO_03)' Error:285\n");
    trace_on = 0;
}
