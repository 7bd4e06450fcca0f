// The main window's settings: drops on client and title bar, placement, silent drives.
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
#include "window/titlebar.h"
#include "window/winproc.h"

namespace fs = std::filesystem;

// The client's colours and font follow drops: background and foreground stay in memory until
// the end, the font is stored at once.
TEST(MainWindow, DropsOnTheClientChangeBackgroundBarAndFont)
{
    MainApp app;
    ASSERT_TRUE(app.start({"-L", "T:"}));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    LONG x = client_width() - 3, y = client_height() - 3;
    ASSERT_TRUE(win_test_drop_color(hwnd_client, x, y, 0x605040, FALSE, FALSE));
    EXPECT_TRUE(app.pump_until([&] { return win_test_pixel(hwnd_client, x, y) == 0x605040; }))
        << std::hex << win_test_pixel(hwnd_client, x, y);
    // The chart is drawn again on it.
    EXPECT_TRUE(app.pump_until([&] { return app.count_color(BIG) > 500; }));

    ASSERT_TRUE(win_test_drop_font(hwnd_client, x, y, "12.Helv"));
    win_test_process_for(100);
    std::string font;
    ASSERT_TRUE(get_profile(app.f.ini, "KARU3", "Font_Name", &font));
    EXPECT_EQ(font, "12.Helv");

    ASSERT_TRUE(win_test_drop_color(hwnd_client, x, y, 0x00FF00, TRUE, TRUE));
    win_test_process_for(100);
    EXPECT_EQ(WindowSettings.Bar_Col.load(), 0x00FF00u);
    // The foreground stays set on the client and is asked for before the font, so a later font
    // drop counts as a foreground change and the font is not recorded.
    ASSERT_TRUE(win_test_drop_font(hwnd_client, x, y, "14.Courier"));
    win_test_process_for(100);
    ASSERT_TRUE(get_profile(app.f.ini, "KARU3", "Font_Name", &font));
    EXPECT_EQ(font, "12.Helv");
    // Background drops are still seen: the background is asked for first and removed after.
    ASSERT_TRUE(win_test_drop_color(hwnd_client, x, y, 0x3060A0, FALSE, TRUE));
    EXPECT_TRUE(app.pump_until([&] { return win_test_pixel(hwnd_client, x, y) == 0x3060A0; }));

    WinPostMsg(hwnd_client, WM_CLOSE, MPVOID, MPVOID);
    EXPECT_EQ(app.finish(), 0);
    EXPECT_EQ(profile_long(app.f.ini, "KARU3", "Col_Background"), 0x3060A0);
    EXPECT_EQ(profile_long(app.f.ini, "KARU3", "Bar_Col"), 0x00FF00);
    std::string missing;
    EXPECT_TRUE(matches_in_order(
        read_file(app.f.state + "/karu3/KARU3.LOG"),
        {R"(\|winproc     \|0489\| Hintergrund vom Fenster\n)",
         R"(\|winproc     \|0479\| Vordergrund\n)", R"(\|winproc     \|0479\| Vordergrund\n)",
         R"(\|winproc     \|0489\| Hintergrund vom Fenster\n)"},
        &missing))
        << missing;
}

static long titlebar_pixels(uint32_t rgb)
{
    HWND titlebar = WinWindowFromID(hwnd_frame, FID_TITLEBAR);
    LONG cx = 0, cy = 0;
    win_test_image(titlebar, &cx, &cy, nullptr, 0);
    std::vector<ULONG> px((size_t)(cx * cy));
    win_test_image(titlebar, &cx, &cy, px.data(), (ULONG)px.size());
    long n = 0;
    for (ULONG v : px)
        n += v == rgb;
    return n;
}

// A colour dropped on the title bar is stored at once and shows again after a restart.
TEST(MainWindow, TitleBarColourSurvivesARestart)
{
    const uint32_t green = 0x008040;
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        MainApp app;
        int code = 1;
        if (app.start() && app.wait_for_chart("T:", 5)) {
            HWND titlebar = WinWindowFromID(hwnd_frame, FID_TITLEBAR);
            win_test_drop_color(titlebar, 5, 5, green, FALSE, FALSE);
            win_test_process_for(100);
            bool shown = titlebar_pixels(green) > 100;
            bool stored = profile_long(app.f.ini, "DlgMain", "AC") == green;
            WinPostMsg(hwnd_client, WM_CLOSE, MPVOID, MPVOID);
            code = app.finish() == 0 && shown && stored ? 0 : 2 + shown + 2 * stored;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(first, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0)
        << "first run: 1 no chart, 2..4: shown " << ((WEXITSTATUS(status) - 2) & 1) << ", stored "
        << ((WEXITSTATUS(status) - 2) >> 1);
    MainApp again;
    ASSERT_EQ(profile_long(again.f.ini, "DlgMain", "AC"), green);
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.wait_for_chart("T:", 5)) << again.title();
    EXPECT_GT(titlebar_pixels(green), 100);
}

struct PlacementCase {
    const char* what;
    int keys;           // how many of Pos_Left..Pos_Height the profile holds
    int32_t stored[4];  // their values
    LONG want[4];       // where the frame opens; want[2] 0: anywhere on the screen
};
static void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.what;
}
class Placement : public ::testing::TestWithParam<PlacementCase> {};

// Where the window opens: the profile's defaults, the default rectangle where all four values
// are 0, the stored place (also at the left or bottom edge), and on the screen when it was
// stored on a larger one.
TEST_P(Placement, WindowOpensAtTheStoredOrDefaultRectangle)
{
    const PlacementCase& c = GetParam();
    MainApp app;
    const char* keys[] = {"Pos_Left", "Pos_Bottom", "Pos_Lenght", "Pos_Height"};
    for (int i = 0; i < c.keys; ++i)
        put_profile(app.f.ini, "KARU3", keys[i], &c.stored[i], 4);
    ASSERT_TRUE(app.start());
    SWP swp;
    WinQueryWindowPos(hwnd_frame, &swp);
    if (c.want[2]) {
        EXPECT_EQ(swp.x, c.want[0]);
        EXPECT_EQ(swp.y, c.want[1]);
        EXPECT_EQ(swp.cx, c.want[2]);
        EXPECT_EQ(swp.cy, c.want[3]);
    } else {
        LONG sx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
             sy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
        EXPECT_GE(swp.x, 0);
        EXPECT_LE(swp.x + swp.cx, sx);
        EXPECT_LE(swp.y + swp.cy, sy);
    }
    EXPECT_TRUE(WinIsWindowVisible(hwnd_frame));
    char task[256] = "";
    ASSERT_TRUE(app.wait_for_chart("T:", 5));
    ASSERT_TRUE(win_test_frame_title(hwnd_frame, task, sizeof task));
    EXPECT_EQ(std::string(task), app.title());
    EXPECT_TRUE(win_test_frame_has_icon(hwnd_frame));
}
INSTANTIATE_TEST_SUITE_P(
    MainWindow, Placement,
    ::testing::Values(PlacementCase{"defaults", 0, {}, {16, 16, 450, 250}},
                      PlacementCase{"all four 0", 4, {0, 0, 0, 0}, {10, 10, 300, 200}},
                      PlacementCase{"left edge", 4, {0, 60, 500, 320}, {0, 60, 500, 320}},
                      PlacementCase{"lower left corner", 4, {0, 0, 500, 320}, {0, 0, 500, 320}},
                      PlacementCase{"only a left edge of 0", 1, {0}, {0, 16, 450, 250}},
                      PlacementCase{"stored", 4, {70, 60, 500, 320}, {70, 60, 500, 320}},
                      PlacementCase{"off the screen", 4, {30000, 20000, 400, 300}, {0, 0, 0, 0}}),
    CaseName<::testing::TestParamInfo<PlacementCase>>());

// Drive U: beside T:, whose file-system query hangs as on a dead network mount.
static void add_silent_drive_u(MainApp& app)
{
    std::string silent = app.f.root + "/../silent";
    fs::create_directories(silent);
    setenv("KARU3_DRIVES", ("T=" + app.f.root + ";U=" + silent).c_str(), 1);
    dos_hook_drive_hang('U', TRUE);
}

// A batch run never waits: a drive that does not answer is named on stderr and kept as after
// the answer No, nothing is stored, and the report is written.
TEST(MainWindowBatch, SilentDriveIsKeptAndNothingStored)
{
    MainApp app;
    add_silent_drive_u(app);
    std::string err_file = app.f.work + "/../stderr.txt";
    fflush(stderr);
    int saved = dup(2);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    close(err);
    bool started = app.start({"-E", "-L", "T:"});
    int code = started ? app.finish() : -1;
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    dos_hook_drive_hang('U', FALSE);
    ASSERT_TRUE(started);
    EXPECT_EQ(code, 0);
    std::string said = read_file(err_file);
    // One line, and no question that nobody is there to answer.
    EXPECT_NE(said.find("KARU3 V1.42: Laufwerk U nicht bereit\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Nicht mehr abfragen"), std::string::npos) << said;
    EXPECT_EQ(said.find("Das Laufwerk wird wieder abgefragt"), std::string::npos) << said;
    EXPECT_EQ(drive_table['U' - 'A'].ready, 1u);
    EXPECT_EQ(No_Drive.load() & (1u << ('U' - 'A')), 0u);
    std::string value;
    EXPECT_FALSE(get_profile(app.f.ini, "Global", "No_Drive", &value));
    std::string log = read_file(app.f.state + "/karu3/KARU3.LOG");
    EXPECT_NE(log.find("Laufwerk U nicht bereit"), std::string::npos) << log;
    EXPECT_EQ(read_file(app.f.work + "/karu3.dat"), expected_report(app.f.root, "T:"));
}

// Answered Yes, the question about a silent drive leaves it out of the menu bar and stores its
// No_Drive bit at once.
TEST(MainWindow, SilentDriveLeftOutWhenTheAnswerIsYes)
{
    MainApp app;
    add_silent_drive_u(app);
    win_test_answer_msgbox(MBID_YES);
    bool started = app.start();
    dos_hook_drive_hang('U', FALSE);
    ASSERT_TRUE(started);
    char text[128] = "", caption[128] = "", buttons[64] = "";
    ULONG style = 0;
    ASSERT_TRUE(win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style, buttons,
                                     sizeof buttons));
    EXPECT_STREQ(text, "Nicht mehr abfragen? (SETUP-LW)");
    EXPECT_STREQ(caption, "Laufwerk U nicht bereit");
    EXPECT_EQ(style, (ULONG)(MB_YESNO | MB_INFORMATION));
    EXPECT_EQ(drive_table['U' - 'A'].ready, 0u);
    EXPECT_EQ(drive_table['T' - 'A'].ready, 1u);
    EXPECT_EQ(profile_long(app.f.ini, "Global", "No_Drive"), 1 << ('U' - 'A'));
    HWND menu = WinWindowFromID(hwnd_frame, FID_MENU);
    RECTL r;
    EXPECT_FALSE(win_test_menu_item_rect(menu, ID_DRIVE_FIRST + ('U' - 'A'), &r));
    EXPECT_TRUE(win_test_menu_item_rect(menu, ID_DRIVE_FIRST + ('T' - 'A'), &r));
}
