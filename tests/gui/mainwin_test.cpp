// The main window on the offscreen platform: scans, clicks, keys, drops and close, pixels read
// back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "platform/dos/dos_hooks.h"
#include "platform/gpi.h"
#include "platform/win/win_test.h"
#include "resources/karu3_dialog.h"
#include "scan/scanner.h"
#include "settings/drives.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"
#include "window/titlebar.h"
#include "window/winproc.h"

namespace fs = std::filesystem;

// Colours of the first chart entries of T: (big, the drive's own files, small).
#define BIG test_slice_colors[0]
#define OWN test_slice_colors[1]
#define SMALL test_slice_colors[2]

static LONG client_width(void)
{
    RECTL r;
    WinQueryWindowRect(hwnd_client, &r);
    return r.xRight;
}
static LONG client_height(void)
{
    RECTL r;
    WinQueryWindowRect(hwnd_client, &r);
    return r.yTop;
}
static LONG frame_width(void)
{
    SWP swp;
    WinQueryWindowPos(hwnd_frame, &swp);
    return swp.cx;
}
static bool on_a_slice(LONG x, LONG y)
{
    HPS ps = WinGetPS(hwnd_client);
    bool hit = hit_slice(ps, x, y) >= 0;
    WinReleasePS(ps);
    return hit;
}

TEST(MainWindow, F2ScansAndTheChartAppears)
{
    MainApp app(0);
    ASSERT_TRUE(app.start());
    // Without Auto_Start the first drawing has no figures.
    ASSERT_TRUE(app.wait_for_chart("T:", 0)) << app.title();
    EXPECT_EQ(app.count_color(BIG), 0);
    ASSERT_TRUE(win_test_key(hwnd_client, VK_F2, 0, 0));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    EXPECT_GT(app.count_color(BIG), 500);
    EXPECT_GT(app.count_color(OWN), 20);
    EXPECT_GT(app.count_color(SMALL), 0);
}

// A slice opens its directory; beside the pie the right half goes up, the left half to the
// drive's root. Nothing is scanned again.
TEST(MainWindow, ClicksOpenASliceGoUpAndGoToTheRoot)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    const DirTree* scanned = tree_root.load().get();

    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    win_test_click(hwnd_client, p.x, p.y, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    // The chart of big: its own files and inner; small is not part of it.
    EXPECT_EQ(app.count_color(SMALL), 0);
    EXPECT_GT(app.count_color(BIG), 500);
    ASSERT_GT(app.count_color(OWN, &p), 0);
    win_test_click(hwnd_client, p.x, p.y, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\big\\inner", 1)) << app.title();
    EXPECT_EQ(app.count_color(OWN), 0);

    LONG top = client_height() - 3, right = client_width() - 3;
    ASSERT_FALSE(on_a_slice(right, top));
    ASSERT_FALSE(on_a_slice(3, top));
    win_test_click(hwnd_client, right, top, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    win_test_click(hwnd_client, right, top, 1);
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    win_test_click(hwnd_client, right, top, 1);
    win_test_process_for(200);
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:");

    // From two levels down the left half goes straight to the root.
    set_path(Pfad_Anzeige, "T:\\big\\inner");
    win_test_click(hwnd_client, 3, top, 1);
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    EXPECT_EQ(tree_root.load().get(), scanned);
}

// The frame's half width decides, and a point at exactly half of it counts as left. The click
// goes to the procedure as the desktop's click message, so its point is exact to the pixel.
TEST(MainWindow, HalfTheFrameWidthSeparatesUpFromRoot)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    LONG half = (LONG)((USHORT)frame_width() / 2), top = client_height() - 3;
    ASSERT_LT(half + 1, client_width());
    struct Case {
        LONG x;
        const char* after;
    } cases[] = {{half, "T:"}, {half + 1, "T:\\big"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ASSERT_FALSE(on_a_slice(c.x, top));
        set_path(Pfad_Anzeige, "T:\\big\\inner");
        WinSendMsg(hwnd_client, WM_BUTTON1CLICK, MPFROM2SHORT(c.x, top), MPVOID);
        EXPECT_EQ(copy_path(Pfad_Anzeige), c.after);
    }
}

TEST(MainWindow, PointerShowsWhatALeftClickWouldDo)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    LONG top = client_height() - 3;
    struct Case {
        LONG x, y;
        HPOINTER shown;
    } cases[] = {{p.x, p.y, ptr_normal},
                 {client_width() - 3, top, ptr_up},
                 {3, top, ptr_root},
                 {p.x, p.y, ptr_normal}};
    for (const Case& c : cases) {
        win_test_move(hwnd_client, c.x, c.y);
        win_test_process();
        EXPECT_EQ(win_test_shown_pointer(), c.shown) << c.x << "," << c.y;
    }
    ASSERT_NE(ptr_root, ptr_up);
    for (HPOINTER ptr : {ptr_root, ptr_up}) {
        POINTL hot;
        ASSERT_TRUE(win_test_pointer_hotspot(ptr, &hot));
        EXPECT_EQ(hot.x, 3);
        EXPECT_EQ(hot.y, 27);
    }
    // The root pointer's backslash runs through its hot spot; the up pointer's squares sit at
    // the upper right, and its lower right quarter is empty.
    EXPECT_EQ(win_test_pointer_pixel(ptr_root, 3, 27), 0x000000);
    EXPECT_EQ(win_test_pointer_pixel(ptr_up, 21, 26), 0x000000);
    EXPECT_EQ(win_test_pointer_pixel(ptr_up, 28, 26), 0x000000);
    EXPECT_EQ(win_test_pointer_pixel(ptr_up, 24, 6), -1);
}

class RightClick : public ::testing::TestWithParam<int> {};

// Mousing_Scan_yes: a scan; otherwise the popup menu, whose "Einlesen" scans.
TEST_P(RightClick, ScansOrOpensThePopupMenu)
{
    MainApp app;
    uint16_t scan = (uint16_t)GetParam();
    put_profile(app.f.ini, "Global", "Mousing_Scan_yes", &scan, 2);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    const DirTree* first = tree_root.load().get();
    LONG x = client_width() - 3, y = client_height() - 3;
    win_test_click(hwnd_client, x, y, 2);
    auto rescanned = [&] { return tree_root.load().get() != first; };
    RECTL menu;
    if (scan) {
        EXPECT_TRUE(app.pump_until(rescanned));
        EXPECT_EQ(win_test_popup(&menu), 0u);
        return;
    }
    win_test_process();
    ASSERT_NE(win_test_popup(&menu), 0u);
    // "Sonstiges " lies under the pointer.
    POINTL at = {x, y};
    WinMapWindowPoints(hwnd_client, HWND_DESKTOP, &at, 1);
    RECTL item;
    ASSERT_TRUE(win_test_popup_item_rect(IDM_POPUP_MORE, &item));
    EXPECT_TRUE(at.x >= item.xLeft && at.x < item.xRight && at.y >= item.yBottom &&
                at.y < item.yTop)
        << at.x << "," << at.y << " not in " << item.xLeft << "," << item.yBottom << "-"
        << item.xRight << "," << item.yTop;
    win_test_process_for(300);
    EXPECT_FALSE(rescanned());
    ASSERT_TRUE(win_test_popup_choose(ID_SCAN));
    EXPECT_TRUE(app.pump_until(rescanned));
}
INSTANTIATE_TEST_SUITE_P(MainWindow, RightClick, ::testing::Values(1, 0));

TEST(MainWindow, ReportKeysAppendTheShownDirectory)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    std::string drive = expected_report(app.f.root, "T:");
    std::string big = expected_report(app.f.root + "/big", "T:\\big");
    std::string file = app.f.work + "/karu3.dat";
    ASSERT_TRUE(win_test_key(hwnd_client, VK_F4, 0, 0));
    app.pump_until([&] { return fs::exists(file) && slurp(file).size() >= drive.size(); });
    EXPECT_EQ(slurp(file), drive);

    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    win_test_click(hwnd_client, p.x, p.y, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3));
    ASSERT_TRUE(win_test_key(hwnd_client, 0, 'd', KC_CTRL));
    app.pump_until([&] { return slurp(file).size() >= drive.size() + big.size(); });
    EXPECT_EQ(slurp(file), drive + big);
    // The wait pointer is gone again once the report is written.
    EXPECT_EQ(ptr_current, ptr_normal);
}

enum CloseWay { CLOSE_F3, CLOSE_ALT_X, CLOSE_DESKTOP, CLOSE_MENU };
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
        case CLOSE_MENU:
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
INSTANTIATE_TEST_SUITE_P(MainWindow, Close,
                         ::testing::Values(CLOSE_F3, CLOSE_ALT_X, CLOSE_DESKTOP, CLOSE_MENU));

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
    std::string log = slurp(app.f.state + "/karu3/KARU3.LOG");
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
INSTANTIATE_TEST_SUITE_P(MainWindow, CloseShown, ::testing::Values(SC_MAXIMIZE, SC_MINIMIZE));

class StoredColours : public ::testing::TestWithParam<int> {};

// The slice colours: the fourteen of the default table and black for the rest, of which the
// profile replaces as many as it holds; at the end all 48 are stored.
TEST_P(StoredColours, DefaultsAndWhatTheProfileHolds)
{
    int held = GetParam();  // colours in the profile; -1: no key at all
    MainApp app(1, false);
    if (held >= 0) put_profile(app.f.ini, "Slice", "Color", test_slice_colors, 4u * (uint32_t)held);
    ASSERT_TRUE(app.start({"-L", "T:"}));
    std::string log = slurp(app.f.state + "/karu3/KARU3.LOG");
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
    if (from_profile == 0) EXPECT_EQ(c[0], blue);
    if (from_profile <= 1) EXPECT_EQ(c[1], red);
    for (int k = from_profile; k < 14; ++k)
        for (int j = from_profile; j < k; ++j)
            EXPECT_NE(c[k], c[j]) << k << " " << j;
    for (int k = std::max(from_profile, 14); k < 48; ++k)
        EXPECT_EQ(c[k], 0u) << k;
}
INSTANTIATE_TEST_SUITE_P(MainWindow, StoredColours, ::testing::Values(-1, 0, 2, 48));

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
        slurp(app.f.state + "/karu3/KARU3.LOG"),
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

// One item per drive in a second row of the menu bar; choosing it scans that drive.
TEST(MainWindow, DriveItemsOfTheMenuBar)
{
    MainApp app(0);
    ASSERT_TRUE(app.start());
    HWND menu = WinWindowFromID(hwnd_frame, FID_MENU);
    EXPECT_EQ(win_test_menu_rows(menu), 2);
    MENUITEM item;
    ASSERT_TRUE(
        WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(ID_DRIVE_FIRST + 19, FALSE), MPFROMP(&item)));
    EXPECT_EQ(item.afStyle & MIS_BREAK, MIS_BREAK);
    char text[8] = "";
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(ID_DRIVE_FIRST + 19, sizeof text),
               MPFROMP(text));
    EXPECT_STREQ(text, "T");
    ASSERT_TRUE(app.wait_for_chart("T:", 0)) << app.title();
    set_path(Pfad_Anzeige, "T:\\big");
    RECTL r;
    ASSERT_TRUE(win_test_menu_item_rect(menu, ID_DRIVE_FIRST + 19, &r));
    win_test_click(menu, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, 1);
    win_test_process();
    EXPECT_EQ(app.title(), std::string(version_text) + "   scanning direct ...");
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
}

class Placement : public ::testing::TestWithParam<int> {};

// Where the window opens: the profile's defaults, or the default rectangle for a left edge of 0.
TEST_P(Placement, WindowOpensAtTheStoredOrDefaultRectangle)
{
    MainApp app;
    bool zero = GetParam() == 1;
    int32_t nothing = 0;
    if (zero) put_profile(app.f.ini, "KARU3", "Pos_Left", &nothing, 4);
    ASSERT_TRUE(app.start());
    SWP swp;
    WinQueryWindowPos(hwnd_frame, &swp);
    LONG want[4] = {16, 16, 450, 250};
    if (zero) {
        LONG d[4] = {10, 10, 300, 200};
        std::memcpy(want, d, sizeof want);
    }
    EXPECT_EQ(swp.x, want[0]);
    EXPECT_EQ(swp.y, want[1]);
    EXPECT_EQ(swp.cx, want[2]);
    EXPECT_EQ(swp.cy, want[3]);
    EXPECT_TRUE(WinIsWindowVisible(hwnd_frame));
    char task[256] = "";
    ASSERT_TRUE(app.wait_for_chart("T:", 5));
    ASSERT_TRUE(win_test_frame_title(hwnd_frame, task, sizeof task));
    EXPECT_EQ(std::string(task), app.title());
    EXPECT_TRUE(win_test_frame_has_icon(hwnd_frame));
}
INSTANTIATE_TEST_SUITE_P(MainWindow, Placement, ::testing::Values(0, 1));

// The whole window as a picture: title bar, menu bar with the drive row, chart, legend, bar.
TEST(MainWindow, SavesTheWholeWindowAsPng)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 40, 50, 640, 420, SWP_MOVE | SWP_SIZE));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    // The bar at the end of the scan, painted again over the bottom of the chart.
    DosPostEventSem(sem_pfad_gefunden);
    HPS ps = WinGetPS(hwnd_client);
    LONG bar = GpiQueryRGBColor(ps, 0, WindowSettings.Bar_Index1);
    WinReleasePS(ps);
    EXPECT_TRUE(
        app.pump_until([&] { return win_test_pixel(hwnd_client, client_width() - 2, 1) == bar; }));
    EXPECT_EQ(win_test_pixel(hwnd_client, 1, 1), bar);
    EXPECT_NE(win_test_pixel(hwnd_client, 1, WindowSettings.Bar_Height + 1), bar);
    const char* wanted = std::getenv("KARU3_SCREENSHOT");
    std::string file = wanted ? std::string(wanted) : app.f.work + "/window.png";
    ASSERT_TRUE(win_test_save_png(hwnd_frame, file.c_str()));
    std::string png = slurp(file);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The picture is the frame's size (the header holds width and height, big-endian).
    auto be32 = [&](size_t at) {
        return ((uint32_t)(uint8_t)png[at] << 24) | ((uint32_t)(uint8_t)png[at + 1] << 16) |
               ((uint32_t)(uint8_t)png[at + 2] << 8) | (uint32_t)(uint8_t)png[at + 3];
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 420u);
}

// A batch run never waits: the question about a drive that does not answer gets the answer
// No at once, the drive stays listed, nothing is stored, and the report is written.
TEST(MainWindowBatch, SilentDriveIsKeptAndNothingStored)
{
    MainApp app;
    std::string silent = app.f.root + "/../silent";
    fs::create_directories(silent);
    setenv("KARU3_DRIVES", ("T=" + app.f.root + ";U=" + silent).c_str(), 1);
    dos_hook_drive_hang('U', TRUE);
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
    std::string said = slurp(err_file);
    EXPECT_NE(said.find("Laufwerk U nicht bereit: Nicht mehr abfragen? (SETUP-LW)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Laufwerk U nicht bereit: Das Laufwerk wird wieder abgefragt"),
              std::string::npos)
        << said;
    EXPECT_EQ(drive_table['U' - 'A'].ready, 1u);
    EXPECT_EQ(No_Drive.load() & (1u << ('U' - 'A')), 0u);
    std::string value;
    EXPECT_FALSE(get_profile(app.f.ini, "Global", "No_Drive", &value));
    std::string log = slurp(app.f.state + "/karu3/KARU3.LOG");
    EXPECT_NE(log.find("Laufwerk U nicht bereit"), std::string::npos) << log;
    EXPECT_EQ(slurp(app.f.work + "/karu3.dat"), expected_report(app.f.root, "T:"));
}

// Answered Yes, the question about a silent drive leaves it out of the menu bar and stores its
// No_Drive bit at once.
TEST(MainWindow, SilentDriveLeftOutWhenTheAnswerIsYes)
{
    MainApp app;
    std::string silent = app.f.root + "/../silent";
    fs::create_directories(silent);
    setenv("KARU3_DRIVES", ("T=" + app.f.root + ";U=" + silent).c_str(), 1);
    dos_hook_drive_hang('U', TRUE);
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

// A scan stuck in the kernel does not hold up the end: the close stops the drawing, leaves
// the scan behind, and the process ends with its exit code at once.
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
        _exit(code == 0 ? 5 : 6);  // not reached while the scan is stuck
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

static std::vector<USHORT> commands_seen;

// Stands before MyWindowProc and keeps the commands for itself.
static MRESULT record_commands(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND) {
        commands_seen.push_back(SHORT1FROMMP(mp1));
        return 0;
    }
    return MyWindowProc(hwnd, msg, mp1, mp2);
}

// Every key of the accelerator table reaches the window as its command.
TEST(MainWindow, AcceleratorTableGivesEachKeyItsCommand)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    PFNWP before = WinSubclassWindow(hwnd_client, record_commands);
    ASSERT_EQ(before, MyWindowProc);
    struct Key {
        ULONG vk, ch, kc;
        USHORT cmd;
    } keys[] = {
        {0, 'o', KC_CTRL, IDM_FILE},
        {0, 'e', KC_CTRL, ID_SCAN},
        {0, 'l', KC_CTRL, ID_FILE},
        {0, 'p', KC_CTRL, ID_PATHLIST},
        {0, 's', KC_CTRL, ID_SETUP},
        {0, 'i', KC_CTRL, ID_INFO_PRODUCT},
        {0, 'a', KC_CTRL, ID_INFO_AUTHOR},
        {0, 'w', KC_CTRL, ID_INFO_MORE},
        {0, 'd', KC_CTRL, ID_PRINT},
        {0, 'x', KC_ALT, ID_END},
        {VK_F2, 0, 0, ID_SCAN},
        {0, 'e', 0, ID_SCAN},
        {VK_F3, 0, 0, ID_END},
        {VK_F4, 0, 0, ID_PRINT},
        {VK_F5, 0, 0, ID_FILE},
        {VK_F6, 0, 0, ID_PATHLIST},
    };
    for (const Key& k : keys) {
        commands_seen.clear();
        ASSERT_TRUE(win_test_key(hwnd_client, k.vk, k.ch, k.kc));
        win_test_process();
        EXPECT_EQ(commands_seen, std::vector<USHORT>{k.cmd})
            << "vk " << k.vk << " ch " << (char)(k.ch ? k.ch : ' ') << " kc " << k.kc;
    }
    WinSubclassWindow(hwnd_client, before);
}

// The commands of the drive and path dialogs leave their trace lines.
TEST(MainWindow, DialogCommandsAreTraced)
{
    MainApp app;
    ASSERT_TRUE(app.start({"-L", "T:"}));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    for (USHORT cmd : {ID_FILE, ID_PATHLIST}) {
        WinSendMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        // Ends the dialog should it open.
        WinPostMsg(WinQueryActiveWindow(HWND_DESKTOP), WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
    }
    win_test_process();
    std::string missing;
    EXPECT_TRUE(matches_in_order(slurp(app.f.state + "/karu3/KARU3.LOG"),
                                 {R"(MyWindowProc   \|winproc     \|0241\| ID_FILE\n)",
                                  R"(MyWindowProc   \|winproc     \|0252\| ID_PATHLIST\n)"},
                                 &missing))
        << missing;
}
