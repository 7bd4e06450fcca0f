// Resources and a standard window for the window-system tests.
#include "tests/platform/win/fixture.h"

// Builds a small set of program resources and opens a standard window that uses them. The tables
// refer to one another by pointer and count, and fixture_resources gathers them into one
// structure. fixture_window registers that structure, sets the optional test procedure and then
// creates and shows the frame. Messages for the client go through fixture_proc, which records them
// before it passes them to the test procedure or to the default.
static const PMMENUITEMDEF file_items[] = {
    {202, MIS_TEXT, 0, "~Laufwerk\tF5", nullptr},
    {203, MIS_TEXT, 0, "~Pfad wählen\tF6", nullptr},
    {219, MIS_TEXT, 0, "~Ende\tF3", nullptr},
};
// The last number is the length of the item array. It is kept by hand here and in the tables
// below, so it has to change with the array.
static const PMMENUTEMPLATE file_menu = {0, file_items, 3};
static const PMMENUITEMDEF bar_items[] = {
    {201, MIS_SUBMENU, 0, "~Datei", &file_menu},
    {220, MIS_TEXT, 0, "~Einlesen", nullptr},
    {213, MIS_TEXT, 0, "~Info", nullptr},
};
static const PMMENUITEMDEF other_items[] = {
    {202, MIS_TEXT, 0, "Laufwerk", nullptr},
    {203, MIS_TEXT, 0, "Pfad", nullptr},
};
static const PMMENUTEMPLATE other_menu = {0, other_items, 2};
// Items 202, 203, 219 and 220 appear in the menu bar as well, so the same command can come from
// either menu.
static const PMMENUITEMDEF popup_items[] = {
    {9201, MIS_SUBMENU, 0, "Sonstiges ", &other_menu},
    {220, MIS_TEXT, 0, "Einlesen", nullptr},
    {221, MIS_TEXT, 0, "Drucken", nullptr},
    {88, MIS_SEPARATOR, 0, nullptr, nullptr},
    {219, MIS_TEXT, 0, "Ende", nullptr},
};
static const PMMENUTEMPLATE menus[] = {{1, bar_items, 3}, {2, popup_items, 5}};

static const PMACCEL accels[] = {
    {AF_CHAR | AF_CONTROL, 'e', 220}, {AF_CHAR | AF_VIRTUALKEY | AF_ALT, 'x', 219},
    {AF_VIRTUALKEY, VK_F2, 220},      {AF_CHAR | AF_VIRTUALKEY, 'e', 221},
    {AF_VIRTUALKEY, VK_F3, 219},
};
static const PMACCELTABLE accel_tables[] = {{1, accels, 5}};

// A red square with a blue corner pixel at the top left; hot spot 3 from the left, 27 up.
static const char* const pointer_rows[32] = {
    "B...............................", "................................",
    "................................", "................................",
    "....RRRR........................", "....RRRR........................",
    "....RRRR........................", "....RRRR........................",
};
static const PMPALENTRY palette[] = {{'R', 0xFF0000}, {'B', 0x0000FF}};
static const PMPOINTERDEF pointers[] = {{43, pointer_rows, palette, 2, 3, 27}};
static const PMICONDEF icons[] = {{1, nullptr, 0, pointer_rows, palette, 2}};
static const PMSTRINGDEF strings[] = {{266, "Laufwerk %c nicht bereit", "Drive %c not ready"},
                                      {267, "Daten fehlen (noch)", "No data (yet)"}};
// Pairs of a German text and its English form. The German one must match the menu's text, tilde
// included.
static const PMTEXTDEF english[] = {{"~Datei", "~File"}, {"~Einlesen", "~Scan"}};

const PMRESOURCES* fixture_resources()
{
    static const PMRESOURCES res = {menus,   2, accel_tables, 1, pointers, 1, icons, 1,
                                    strings, 2, nullptr,      0, english,  2};
    return &res;
}

const ULONG fixture_fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                          FCF_MAXBUTTON | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE | FCF_AUTOICON;

// Shared by all windows of the class: a later fixture_window call replaces the procedure for
// windows that are still open, too.
static PFNWP test_proc = nullptr;

static MRESULT fixture_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Recorded first, so that a message shows in the log even if the test procedure swallows it.
    gui_record(hwnd, msg, mp1, mp2);
    if (test_proc) return test_proc(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TestWindow fixture_window(LONG x, LONG y, LONG cx, LONG cy, PFNWP proc)
{
    HAB hab = gui_start();
    WinSetResources(fixture_resources());
    // Set before the window is created, because creation already sends messages to fixture_proc.
    test_proc = proc;
    WinRegisterClass(hab, "TestWindow", fixture_proc, CS_SIZEREDRAW, 0);
    TestWindow w;
    // The create call takes a pointer to non-const flags, so it gets a copy of the constant.
    ULONG fcf = fixture_fcf;
    w.frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TestWindow", "nix", 0, 0, 1, &w.client);
    if (w.frame)
        WinSetWindowPos(w.frame, HWND_TOP, x, y, cx, cy,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    win_test_process();
    return w;
}
