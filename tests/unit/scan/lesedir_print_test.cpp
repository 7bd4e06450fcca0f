// With -E the measuring thread sends the print command to the client after every scan.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/dos.h"
#include "platform/win.h"
#include "platform/win/kit/win_test.h"
#include "shell/globals.h"
#include "tests/unit/scan/messen_fixture.h"

// Lets the measuring thread report to a window that counts the print commands it receives, one
// expected per scan. The test asks for a scan, waits for sem_torte, then processes messages until
// the count has caught up or five seconds are over.
static std::atomic<int> print_commands{0};

static MRESULT print_counter(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == 221 && mp2 == MPVOID) ++print_commands;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Messen, WithAutoPrintEveryCompletedScanSendsThePrintCommand)
{
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    HMQ queue = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "PrintCounter", print_counter, 0, 0));
    HWND client = WinCreateWindow(HWND_OBJECT, "PrintCounter", "", 0, 0, 0, 0, 0, NULLHANDLE,
                                  HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(client, 0u);
    thread_args.hwnd_client = client;
    auto_print = 1;
    for (int scan = 1; scan <= 2; ++scan) {
        DosPostEventSem(sem_messen);
        ASSERT_EQ(DosWaitEventSem(sem_torte, 5000), 0u);
        // Resets sem_torte; otherwise the wait of the second round would return at once on the
        // post of the first scan.
        torte_posts();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (print_commands < scan && std::chrono::steady_clock::now() < until)
            win_test_process_for(10);
        // The count is not reset between rounds, so it must be 1 after the first scan and 2 after
        // the second.
        EXPECT_EQ(print_commands, scan);
    }
    auto_print = 0;
    WinDestroyWindow(client);
    WinDestroyMsgQueue(queue);
}
