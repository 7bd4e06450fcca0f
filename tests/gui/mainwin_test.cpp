// The main window on the offscreen platform: scan keys, clicks, pointers, popup, report, drive
// items, accelerators; pixels read back.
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
#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "scan/scan.h"
#include "settings/drives.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"
#include "window/titlebar.h"
#include "window/winproc.h"

namespace fs = std::filesystem;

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
INSTANTIATE_TEST_SUITE_P(MainWindow, RightClick, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param ? "Scans" : "PopupMenu");
                         });

TEST(MainWindow, ReportKeysAppendTheShownDirectory)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    std::string drive = expected_report(app.f.root, "T:");
    std::string big = expected_report(app.f.root + "/big", "T:\\big");
    std::string file = app.f.work + "/karu3.dat";
    ASSERT_TRUE(win_test_key(hwnd_client, VK_F4, 0, 0));
    app.pump_until([&] { return fs::exists(file) && read_file(file).size() >= drive.size(); });
    EXPECT_EQ(read_file(file), drive);

    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    win_test_click(hwnd_client, p.x, p.y, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3));
    ASSERT_TRUE(win_test_key(hwnd_client, 0, 'd', KC_CTRL));
    app.pump_until([&] { return read_file(file).size() >= drive.size() + big.size(); });
    EXPECT_EQ(read_file(file), drive + big);
    // The wait pointer is gone again a second after the report.
    EXPECT_TRUE(app.pump_until([] { return win_test_shown_pointer() == ptr_normal; }, 5000));
}

// The window's box for a report target that cannot be opened names the target and the reason.
TEST(MainWindow, AReportTargetThatCannotBeOpenedIsNamedWithTheReason)
{
    MainApp app;
    fs::create_directory(app.f.work + "/adir");
    char name[64] = "adir";
    put_profile(app.f.ini, "Global", "DruckerName", name, sizeof name);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    win_test_answer_msgbox(MBID_OK);
    ASSERT_TRUE(win_test_key(hwnd_client, VK_F4, 0, 0));
    char text[256] = "", caption[64] = "", buttons[64] = "";
    ULONG style = 0;
    ASSERT_TRUE(app.pump_until([&] {
        return win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style, buttons,
                                    sizeof buttons);
    }));
    EXPECT_STREQ(caption, "Print/Write");
    EXPECT_STREQ(text, "Open Error: adir: Is a directory");
    EXPECT_EQ(style, (ULONG)(MB_OK | MB_ICONEXCLAMATION));
}

// The wait pointer stays for a second after a report, and meanwhile the window answers:
// a click opens a slice, a move over the window keeps the wait pointer.
TEST(MainWindow, TheSecondAfterAReportKeepsTheWaitPointerButNotTheWindow)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::steady_clock::now() - start; };
    ASSERT_TRUE(win_test_key(hwnd_client, VK_F4, 0, 0));
    win_test_process();
    EXPECT_LT(since(), std::chrono::milliseconds(500)) << "the key was held up";
    EXPECT_TRUE(fs::exists(app.f.work + "/karu3.dat"));
    EXPECT_EQ(win_test_shown_pointer(), ptr_wait);

    win_test_click(hwnd_client, p.x, p.y, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3));
    win_test_move(hwnd_client, client_width() - 3, client_height() - 3);
    win_test_process();
    auto answered = since();
    EXPECT_LT(answered, std::chrono::milliseconds(800)) << "the window did not answer at once";
    EXPECT_EQ(win_test_shown_pointer(), ptr_wait) << "a move ended the second early";

    ASSERT_TRUE(app.pump_until([] { return win_test_shown_pointer() != ptr_wait; }, 5000));
    EXPECT_GE(since(), std::chrono::milliseconds(950));
    EXPECT_EQ(win_test_shown_pointer(), ptr_normal);
    // Once the second is over, a move shows the pointer of its zone again.
    win_test_move(hwnd_client, 3, client_height() - 3);
    win_test_process();
    EXPECT_EQ(win_test_shown_pointer(), ptr_root);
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

// The whole window as a picture: title bar, menu bar with the drive row, chart, legend, bar.
TEST(MainWindow, SavesTheWholeWindowAsPng)
{
    MainApp app(1, false);  // the default slice colours, as a new user sees them
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 40, 50, 640, 420, SWP_MOVE | SWP_SIZE));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    // The bar at the end of the scan, painted again over the bottom of the chart.
    HPS ps = WinGetPS(hwnd_client);
    LONG bar = GpiQueryRGBColor(ps, 0, WindowSettings.Bar_Index1);
    WinReleasePS(ps);
    EXPECT_TRUE(app.show_bar(bar));
    EXPECT_EQ(win_test_pixel(hwnd_client, 1, 1), bar);
    EXPECT_NE(win_test_pixel(hwnd_client, 1, WindowSettings.Bar_Height + 1), bar);
    const char* wanted = std::getenv("KARU3_SCREENSHOT");
    std::string file = wanted ? std::string(wanted) : app.f.work + "/window.png";
    ASSERT_TRUE(win_test_save_png(hwnd_frame, file.c_str()));
    std::string png = read_file(file);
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

struct DialogSeen {
    ULONG id = 0;      // the dialog that ran
    ULONG result = 0;  // what the test ended it with
};

static void end_dialog(HWND dlg, ULONG id, void* ctx)
{
    DialogSeen* seen = (DialogSeen*)ctx;
    seen->id = id;
    WinDismissDlg(dlg, seen->result);
}

// Each dialog command runs its dialog; the drive and path dialogs ended with 1 show their
// status title and wake the scan or the drawing, ended otherwise they change nothing.
TEST(MainWindow, DialogCommandsRunTheirDialogs)
{
    MainApp app;
    ASSERT_TRUE(app.start({"-L", "T:"}));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    struct Case {
        ULONG vk, ch, kc;
        ULONG dialog;
        ULONG result;
        const char* status;  // the title right after, or null: the figures' title stays
        bool scans;
    } cases[] = {
        {VK_F5, 0, 0, DLG_DRIVE, DID_CANCEL, nullptr, false},
        {VK_F5, 0, 0, DLG_DRIVE, 1, "   scanning ...", true},
        {VK_F6, 0, 0, DLG_PATHLIST, DID_CANCEL, nullptr, false},
        {VK_F6, 0, 0, DLG_PATHLIST, 1, "   new path ...", false},
        {0, 's', KC_CTRL, DLG_SETUP, DID_CANCEL, nullptr, false},
        {0, 'i', KC_CTRL, DLG_INFO_PRODUCT, DID_OK, nullptr, false},
        {0, 'a', KC_CTRL, DLG_INFO_AUTHOR, DID_OK, nullptr, false},
        {0, 'w', KC_CTRL, DLG_INFO_MORE, DID_OK, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
        const DirTree* before = tree_root.load().get();
        std::string figures = app.title();
        DialogSeen seen;
        seen.result = c.result;
        win_dlgtest_on_dialog(end_dialog, &seen);
        ASSERT_TRUE(win_test_key(hwnd_client, c.vk, c.ch, c.kc));
        // The command is dispatched from the queue; the dialog runs and ends in there.
        app.pump_until([&] { return seen.id != 0; }, 5000);
        win_dlgtest_on_dialog(nullptr, nullptr);
        EXPECT_EQ(seen.id, c.dialog);
        EXPECT_EQ(app.title(), c.status ? std::string(version_text) + c.status : figures);
        if (c.scans) {
            EXPECT_TRUE(app.pump_until([&] { return tree_root.load().get() != before; }));
        } else {
            win_test_process_for(100);
            EXPECT_EQ(tree_root.load().get(), before);
        }
    }
    std::string missing;
    EXPECT_TRUE(matches_in_order(read_file(app.f.state + "/karu3/KARU3.LOG"),
                                 {R"(MyWindowProc   \|winproc     \|0241\| ID_FILE\n)",
                                  R"(MyWindowProc   \|winproc     \|0241\| ID_FILE\n)",
                                  R"(MyWindowProc   \|winproc     \|0252\| ID_PATHLIST\n)"},
                                 &missing))
        << missing;
}

struct DriveRowCase {
    const char* what;
    const char* letters;  // drives given to the program, each a directory of its own
    uint32_t no_drive;    // No_Drive in the profile
    const char* items;    // the drive items expected, in menu order
};
static void PrintTo(const DriveRowCase& c, std::ostream* os)
{
    *os << c.what;
}
class DriveRow : public ::testing::TestWithParam<DriveRowCase> {};

// One item per ready drive, in letter order, the first one starting the second row; drives
// left out by No_Drive have none, and without any the menu bar keeps one row.
TEST_P(DriveRow, ItemsOfTheReadyDrives)
{
    const DriveRowCase& c = GetParam();
    MainApp app(0);
    std::string drives;
    for (const char* l = c.letters; *l; ++l) {
        std::string dir = app.f.root + "/../drive_" + *l;
        fs::create_directories(dir);
        drives += std::string(drives.empty() ? "" : ";") + *l + "=" + dir;
    }
    setenv("KARU3_DRIVES", drives.c_str(), 1);
    put_profile(app.f.ini, "Global", "No_Drive", &c.no_drive, 4);
    ASSERT_TRUE(app.start({"-L"}));
    HWND menu = WinWindowFromID(hwnd_frame, FID_MENU);
    std::string shown;
    LONG count = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG pos = 0; pos < count; ++pos) {
        LONG id =
            (SHORT)SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMLONG(pos), MPVOID));
        if (id < ID_DRIVE_FIRST || id > ID_DRIVE_LAST) continue;
        char text[8] = "";
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        EXPECT_EQ(std::string(1, (char)('A' + id - ID_DRIVE_FIRST)), text);
        MENUITEM item;
        WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
        EXPECT_EQ((item.afStyle & MIS_BREAK) != 0, shown.empty()) << text;
        shown += text;
    }
    EXPECT_EQ(shown, c.items);
    EXPECT_EQ(win_test_menu_rows(menu), shown.empty() ? 1 : 2);
}
INSTANTIATE_TEST_SUITE_P(MainWindow, DriveRow,
                         ::testing::Values(DriveRowCase{"C D F", "FCD", 0, "CDF"},
                                           DriveRowCase{"D left out", "CDF", 1u << 3, "CF"},
                                           DriveRowCase{"none ready", "T", 1u << 19, ""}),
                         CaseName<::testing::TestParamInfo<DriveRowCase>>());
