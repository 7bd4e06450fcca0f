// messen running on drive T:\msn, with a gate where a test may hold the scan.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dos.h"
#include "platform/dos/kit/dos_hooks.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/semaphor.h"
#include "tests/support/child.h"
#include "tests/unit/scan/scan_fixture.h"

class Messen : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // One instance per process; a test starts with nothing posted.
        if (!sem_messen) {
            ASSERT_EQ(init_semaphore(), 0u);
        }
        for (HEV sem : {sem_torte, sem_messen, sem_pfad_gefunden}) {
            ULONG posts;
            DosResetEventSem(sem, &posts);
        }
        make_dir("msn/a/b");
        make_dir("msn/c");
        make_file("msn/a/b/f", 3000);
        make_file("msn/c/g", 4000);
        // The first directory a scan enters holds the gate, where a test may hold the scan.
        make_dir("msn/" + host_figures(host_of("msn")).subdirs.at(0) + "/gate");
        set_path(Pfad_Messen, program_of("msn"));
        thread_args.measure_path = &Pfad_Messen;
        thread_args.display_path = &Pfad_Anzeige;
        tree_root.store(nullptr);
        int tid = _beginthread(messen, nullptr, 18192, &thread_args);
        ASSERT_NE(tid, -1);
        thread_args.tid_messen = (TID)tid;
    }
    void TearDown() override
    {
        dos_hooks_reset();
        DosKillThread(thread_args.tid_messen);
        wait_until([] { return messen_scanning == 0; });
        Scan_Threads = 0;
    }
    // Waits until messen has been idle for a while; false when it never settles.
    static bool settled()
    {
        for (int quiet = 0, waited = 0; waited < 10000; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            quiet = messen_scanning ? 0 : quiet + 10;
            if (quiet >= 300) return true;
        }
        return false;
    }
    static ULONG torte_posts()
    {
        ULONG posts = 0;
        DosResetEventSem(sem_torte, &posts);
        return posts;
    }
};
