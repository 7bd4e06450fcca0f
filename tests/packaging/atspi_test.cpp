// A screen reader's view: the program under an X server, in a private D-Bus session with the
// accessibility bus, read through AT-SPI (pyatspi) as Orca reads a Qt program.
#include <gtest/gtest.h>

#include <string>

#include "tests/packaging/tool_run.h"
#include "tests/support/batch_run.h"
#include "tests/support/env.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(ScreenReader, ReadsTheMainWindowTheChartAndADialogThroughAtSpi)
{
    if (!have_tool("/usr/bin/Xvfb") || !have_tool("/usr/bin/dbus-run-session") ||
        !have_tool("/usr/libexec/at-spi-bus-launcher") ||
        run_tool({"/usr/bin/python3", "-c", "import pyatspi"}, env_with({}), "/").exit_code != 0)
        GTEST_SKIP() << "needs xvfb, dbus, at-spi2-core and python3-pyatspi";
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/fix");
    std::map<std::string, std::string> env = batch_env(f);
    // Qt's AT-SPI bridge lives in its X11 platform; offscreen has none. Without a screen
    // reader running it registers only when told to.
    env["QT_QPA_PLATFORM"] = "xcb";
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    env.erase("DBUS_SESSION_BUS_ADDRESS");
    env.erase("AT_SPI_BUS_ADDRESS");
    std::string script = std::string(KARU3_SOURCE_DIR) + "/tests/packaging/atspi_read.py";
    ToolRun run;
    // Another test's X server ending on the same display as this one starts may take the
    // display with it; a second server then serves the run.
    for (int tries = 0; tries < 2; ++tries) {
        int xvfb = start_xvfb(&env["DISPLAY"]);
        ASSERT_GT(xvfb, 0) << read_file(karu3_test_home() + "/display.err");
        run = run_tool({"/usr/bin/dbus-run-session", "--", "/usr/bin/python3", script,
                        std::string(KARU3_BUILD_DIR) + "/karu3", "-I" + f.ini, "T:"},
                       env, f.work, 90000);
        stop_xvfb(xvfb);
        if (!contains(run.err, "could not connect to display")) break;
    }
    const std::string& tree = run.out;
    ASSERT_EQ(run.exit_code, 0) << tree << run.err;

    std::string window = tree.substr(0, tree.find("== down"));
    EXPECT_TRUE(contains(window, "frame \"KARU3 V1.42  T:")) << tree;
    // The title reads as the program's status, not as an entry field.
    EXPECT_TRUE(contains(window, "\n  status bar \"KARU3 V1.42  T:")) << tree;
    EXPECT_TRUE(contains(window, "    push button \"Schließen\"")) << tree;
    EXPECT_TRUE(contains(window,
                         "  menu bar \"\"\n    menu item \"Datei\"\n"
                         "      menu item \"Laufwerk\"\n      menu item \"Pfad wählen\"\n"))
        << tree;
    EXPECT_TRUE(contains(window, "    menu item \"Einlesen\"\n")) << tree;
    // The chart: a list named by the directory, its entries biggest first.
    EXPECT_TRUE(contains(window, "  list \"T:\"\n    list item \"big, ")) << tree;
    // The selection starts on the biggest entry.
    EXPECT_TRUE(contains(window, "%\" [selected]\n    list item \"T:, ")) << tree;
    EXPECT_TRUE(contains(window, "    list item \"small, ")) << tree;
    EXPECT_TRUE(contains(window, "    list item \"empty, 0B, 0%\"")) << tree;

    // Focused by the screen reader, the chart takes keys: Down moves the selection and the
    // focus to the next entry, the list's own files.
    std::string down = tree.substr(std::min(tree.find("== down"), tree.size()));
    down = down.substr(0, down.find("== dialog"));
    EXPECT_TRUE(contains(down,
                         "list \"T:\" [focused]\n  list item \"big, 212KB, 90%\"\n"
                         "  list item \"T:, 20KB, 8%\" [focused] [selected]\n"))
        << tree;

    // The path list opened through its menu item's action, read and closed with its button.
    std::string dialog = tree.substr(std::min(tree.find("== dialog"), tree.size()));
    EXPECT_TRUE(contains(dialog, "dialog \"wähle einen Pfad\"")) << tree;
    EXPECT_TRUE(contains(dialog, "list \"wähle einen Pfad\"")) << tree;
    EXPECT_TRUE(contains(dialog, "list item \"T:\\big  ")) << tree;  // with size and share
    EXPECT_TRUE(contains(dialog, "push button \"OK\"")) << tree;
    EXPECT_TRUE(contains(dialog, "push button \"Abbruch\"")) << tree;
    EXPECT_TRUE(contains(tree, "== closed")) << tree;
}
