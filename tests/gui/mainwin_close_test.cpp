// Closing the main window: every way, its place, its slice colours, the threads, the trace.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/kit/dos_hooks.h"
#include "platform/gpi.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "scan/scan.h"
#include "settings/drives.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"
#include "window/fatal.h"
#include "window/titlebar.h"
#include "window/winproc.h"

namespace fs = std::filesystem;

enum CloseWay { CLOSE_F3, CLOSE_ALT_X, CLOSE_DESKTOP, CLOSE_COMMAND };
class Close : public ::testing::TestWithParam<CloseWay> {};

// Every way of closing ends the run in order: the frame's place and the slice colours in the
// profile, the title bar's own procedure back, the threads stopped, exit code 0.
TEST_P(Close, StoresPositionAndSliceColours)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 40, 50, 520, 380, SWP_MOVE | SWP_SIZE));
    win_test_process();
    HWND titlebar = WinWindowFromID(hwnd_frame, FID_TITLEBAR);
    EXPECT_EQ((PFNWP)WinQueryWindowPtr(titlebar, QWP_PFNWP), TitleBarProc);
    switch (GetParam()) {
        case CLOSE_F3:
            win_test_key(hwnd_client, VK_F3, 0, 0);
            break;
        case CLOSE_ALT_X:
            win_test_key(hwnd_client, 0, 'x', KC_ALT);
            break;
        case CLOSE_DESKTOP:
            win_test_close_request(hwnd_frame);
            break;
        case CLOSE_COMMAND:
            WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(ID_END),
                       MPFROM2SHORT(CMDSRC_MENU, FALSE));
            break;
    }
    ASSERT_TRUE(app.pump_until([] { return win_test_process() == TRUE; }));
    EXPECT_EQ(workers_stopped, 1);
    EXPECT_EQ((PFNWP)WinQueryWindowPtr(titlebar, QWP_PFNWP), old_titlebar_proc);
    EXPECT_EQ(app.finish(), 0);
    const char* keys[] = {"Pos_Left", "Pos_Bottom", "Pos_Lenght", "Pos_Height"};
    int64_t want[] = {40, 50, 520, 380};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(profile_long(app.f.ini, "KARU3", keys[i]), want[i]) << keys[i];
    std::string colours;
    ASSERT_TRUE(get_profile(app.f.ini, "Slice", "Color", &colours));
    ASSERT_EQ(colours.size(), 192u);
    EXPECT_EQ(std::memcmp(colours.data(), test_slice_colors, 192), 0);
}
static std::string close_way_name(const ::testing::TestParamInfo<CloseWay>& i)
{
    static const char* const names[] = {"F3", "AltX", "Desktop", "Command219"};
    return names[i.param];
}
INSTANTIATE_TEST_SUITE_P(MainWindow, Close,
                         ::testing::Values(CLOSE_F3, CLOSE_ALT_X, CLOSE_DESKTOP, CLOSE_COMMAND),
                         close_way_name);

// A window closed at the left edge of the screen comes back there in the next run. The next
// run is a child forked before this process starts the window system, so it starts afresh.
TEST(MainWindow, ClosedAtTheLeftEdgeReopensThere)
{
    int go[2], answer[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(answer), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        if (read(go[0], &c, 1) != 1) _exit(2);
        MainApp again;
        SWP swp{};
        if (again.start()) WinQueryWindowPos(hwnd_frame, &swp);
        LONG at[4] = {swp.x, swp.y, swp.cx, swp.cy};
        if (write(answer[1], at, sizeof at) != sizeof at) _exit(3);
        WinPostMsg(hwnd_client, WM_CLOSE, MPVOID, MPVOID);
        _exit(again.finish());
    }
    {
        MainApp app;
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 0, 50, 520, 380, SWP_MOVE | SWP_SIZE));
        win_test_process();
        win_test_key(hwnd_client, VK_F3, 0, 0);
        EXPECT_EQ(app.finish(), 0);
        EXPECT_EQ(profile_long(app.f.ini, "KARU3", "Pos_Left"), 0);
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    LONG at[4] = {-1, -1, -1, -1};
    EXPECT_EQ(read(answer[0], at, sizeof at), (ssize_t)sizeof at);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(at[0], 0);
    EXPECT_EQ(at[1], 50);
    EXPECT_EQ(at[2], 520);
    EXPECT_EQ(at[3], 380);
}

class CloseShown : public ::testing::TestWithParam<ULONG> {};

// Minimised or maximised, the restore rectangle is kept, with its sign.
TEST_P(CloseShown, KeepsTheRestoreRectangle)
{
    MainApp app;
    ASSERT_TRUE(app.start({"-L", "T:"}));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, -30, -20, 480, 360, SWP_MOVE | SWP_SIZE));
    win_test_process();
    ASSERT_TRUE(win_test_titlebar_button(hwnd_frame, GetParam()));
    win_test_process();
    SWP swp;
    WinQueryWindowPos(hwnd_frame, &swp);
    ASSERT_NE(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE), 0u);
    WinPostMsg(hwnd_client, WM_CLOSE, MPVOID, MPVOID);
    EXPECT_EQ(app.finish(), 0);
    const char* keys[] = {"Pos_Left", "Pos_Bottom", "Pos_Lenght", "Pos_Height"};
    int64_t want[] = {-30, -20, 480, 360};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(profile_long(app.f.ini, "KARU3", keys[i]), want[i]) << keys[i];

    // The close handling's trace, with the source lines it carries.
    std::string log = read_file(app.f.state + "/karu3/KARU3.LOG");
    std::string missing;
    EXPECT_TRUE(matches_in_order(
        log,
        {
            R"(MyWindowProc   \|winproc     \|0583\| Mousepointer FREE\n)",
            R"(MyWindowProc   \|winproc     \|0592\| Test SWP=1\n)",
            R"(MyWindowProc   \|winproc     \|0607\| Test QWS_XRESTORE=-30\n)",
            R"(MyWindowProc   \|winproc     \|0613\| Test QWS_YRESTORE=-20\n)",
            R"(MyWindowProc   \|winproc     \|0619\| Test QWS_CXRESTORE=480\n)",
            R"(MyWindowProc   \|winproc     \|0625\| Test QWS_CYRESTORE=360\n)",
            R"(MyWindowProc   \|winproc     \|0636\| OK: Save ini Slice)",
            R"(MyWindowProc   \|winproc     \|0639\| WM_CLOSE main  subclass-retour)",
            R"(MyWindowProc   \|winproc     \|0646\| Kill Threads \.\.\.\n)",
            R"(MyWindowProc   \|winproc     \|0650\| Kill Threads ok\n)",
            R"(main           \|karu3       \|\d{4}\| KARU3 normal end\n)",
        },
        &missing))
        << "missing: " << missing << "\n"
        << log;
}
INSTANTIATE_TEST_SUITE_P(MainWindow, CloseShown, ::testing::Values(SC_MAXIMIZE, SC_MINIMIZE),
                         [](const ::testing::TestParamInfo<ULONG>& i) {
                             return std::string(i.param == SC_MAXIMIZE ? "Maximised" : "Minimised");
                         });

class StoredColours : public ::testing::TestWithParam<int> {};

// The slice colours: the fourteen of the default table and black for the rest, of which the
// profile replaces as many as it holds; at the end all 48 are stored.
TEST_P(StoredColours, DefaultsAndWhatTheProfileHolds)
{
    int held = GetParam();  // colours in the profile; -1: no key at all
    MainApp app(1, false);
    if (held >= 0) put_profile(app.f.ini, "Slice", "Color", test_slice_colors, 4u * (uint32_t)held);
    ASSERT_TRUE(app.start({"-L", "T:"}));
    std::string log = read_file(app.f.state + "/karu3/KARU3.LOG");
    EXPECT_NE(log.find(held < 0 ? "|0184| ERROR: Load ini Slice" : "|0188| OK: Load ini Slice"),
              std::string::npos)
        << log;
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    WinPostMsg(hwnd_client, WM_CLOSE, MPVOID, MPVOID);
    EXPECT_EQ(app.finish(), 0);
    std::string colours;
    ASSERT_TRUE(get_profile(app.f.ini, "Slice", "Color", &colours));
    ASSERT_EQ(colours.size(), 192u);
    uint32_t c[48];
    std::memcpy(c, colours.data(), 192);
    int from_profile = held < 0 ? 0 : held;
    for (int k = 0; k < from_profile; ++k)
        EXPECT_EQ(c[k], test_slice_colors[k]) << k;
    // The default table: blue, red, pink, green, ... all different.
    const uint32_t blue = 0x0000FF, red = 0xFF0000;
    if (from_profile == 0) {
        EXPECT_EQ(c[0], blue);
    }
    if (from_profile <= 1) {
        EXPECT_EQ(c[1], red);
    }
    for (int k = from_profile; k < 14; ++k)
        for (int j = from_profile; j < k; ++j)
            EXPECT_NE(c[k], c[j]) << k << " " << j;
    for (int k = std::max(from_profile, 14); k < 48; ++k)
        EXPECT_EQ(c[k], 0u) << k;
}
INSTANTIATE_TEST_SUITE_P(MainWindow, StoredColours, ::testing::Values(-1, 0, 2, 48),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param < 0 ? std::string("NoKey")
                                                : "Holds" + std::to_string(i.param);
                         });
// A scan stuck in the kernel does not hold up the end: the close stops the drawing, leaves
// the stuck listing behind, and the process ends with its exit code at once.
TEST(MainWindow, CloseDuringAStuckScanEndsTheProcess)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dos_hook_findfirst_block("inner");
        MainApp app;
        if (!app.start()) _exit(3);
        if (!app.pump_until([] { return dos_hook_findfirst_blocked() > 0; })) _exit(4);
        win_test_key(hwnd_client, VK_F3, 0, 0);
        int code = app.finish();
        // The listing stays stuck in the kernel; the end neither waited for it nor took the
        // tree down under it.
        if (dos_hook_findfirst_blocked() == 0) _exit(5);
        _exit(code);
    }
    int code = -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (code < 0 && std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (code < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
}

struct FatalCase {
    const char* what;
    bool owner;  // the box needs an owner and a window
};
static void PrintTo(const FatalCase& c, std::ostream* os)
{
    *os << c.what;
}
class Fatal : public ::testing::TestWithParam<FatalCase> {};

// A failed window-system call: a short beep, the system's error text in a box when both windows
// exist, and in every case the end of the message loop.
TEST_P(Fatal, BeepsShowsTheErrorAndEndsTheLoop)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    char text[256] = "", caption[64] = "", buttons[64] = "";
    ULONG style = 0;
    win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style, buttons,
                         sizeof buttons);
    ULONG beeps = win_test_beep_count();
    ASSERT_FALSE(
        WinSetWindowPos((HWND)0x7FFF0, HWND_TOP, 0, 0, 10, 10, SWP_SIZE));  // no such window
    if (GetParam().owner) win_test_answer_msgbox(MBID_CANCEL);
    fatal_error(GetParam().owner ? hwnd_frame : NULLHANDLE, hwnd_client);
    EXPECT_TRUE(app.pump_until([] { return win_test_process() == TRUE; }));
    EXPECT_TRUE(app.pump_until([&] { return win_test_beep_count() > beeps; }));
    char after[256] = "";
    win_test_last_msgbox(after, sizeof after, caption, sizeof caption, &style, buttons,
                         sizeof buttons);
    if (GetParam().owner) {
        EXPECT_STRNE(after, "");
        EXPECT_STREQ(caption, "Fatal Error");
        EXPECT_EQ(style, 0x4046u);
        EXPECT_STREQ(buttons, "Abbruch");
    } else {
        EXPECT_STREQ(after, text);  // no new box
    }
    EXPECT_EQ(app.finish(), 0);
}
INSTANTIATE_TEST_SUITE_P(MainWindow, Fatal,
                         ::testing::Values(FatalCase{"with windows", true},
                                           FatalCase{"no owner", false}),
                         CaseName<::testing::TestParamInfo<FatalCase>>());
