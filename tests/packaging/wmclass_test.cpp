// Under an X server, each program's window carries the class its menu entry's StartupWMClass
// names, so the desktop ties the running window to the entry and its icon.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/packaging/tool_run.h"
#include "tests/support/batch_run.h"
#include "tests/support/env.h"

TEST(WindowClass, MatchesStartupWMClassOfTheMenuEntry)
{
    if (!have_tool("/usr/bin/Xvfb") || !have_tool("/usr/bin/xwininfo"))
        GTEST_SKIP() << "needs Xvfb and xwininfo (xvfb, x11-utils)";
    std::string display;
    int xvfb = start_xvfb(&display);
    ASSERT_GT(xvfb, 0) << read_file(karu3_test_home() + "/display.err");

    BatchFixture f = make_batch_fixture(karu3_test_home() + "/fix");
    std::map<std::string, std::string> env = batch_env(f);
    env["DISPLAY"] = display;
    for (const char* program : {"karu3", "karu3pal"}) {
        SCOPED_TRACE(program);
        std::string entry = std::string(KARU3_SOURCE_DIR) + "/data/" + program + ".desktop";
        std::string wm_class = desktop_key(entry, "StartupWMClass");
        ASSERT_NE(wm_class, "");
        std::vector<std::string> argv = {std::string(KARU3_BUILD_DIR) + "/" + program};
        if (std::string(program) == "karu3") argv.push_back("T:");
        int pid = start_tool(argv, env, f.work, f.work + "/" + program + ".out");
        // xwininfo lists each top-level window as: id "title": ("instance" "class") geometry.
        // A loaded machine may take seconds to show the window.
        std::string want = "(\"" + wm_class + "\" \"" + wm_class + "\")", tree;
        bool found = false;
        for (int i = 0; i < 400 && !found; ++i) {
            tree = run_tool({"/usr/bin/xwininfo", "-root", "-tree"}, env, f.work).out;
            found = tree.find(want) != std::string::npos;
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop_tool(pid);
        EXPECT_TRUE(found) << want << " in\n" << tree;
    }
    stop_xvfb(xvfb);
}
