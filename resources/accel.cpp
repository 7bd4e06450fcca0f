// Accelerator table 1 of the main window.
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Binds keys to the command ids that the menus use too, and wraps the rows in karu3_accels under
// the id that the main window's menu bar shares. Several keys may lead to one command: F2 and
// Ctrl+E both give ID_SCAN. One key may serve two commands if its modifier flags differ: VK_F9
// compares, with AF_SHIFT it shows growth. The key names after "\t" in the menu texts are plain
// text, so moving a key here means editing them as well.
static const PMACCEL main_accels[] = {
    {AF_CHAR | AF_CONTROL, 'o', IDM_FILE},
    {AF_CHAR | AF_CONTROL, 'e', ID_SCAN},
    {AF_CHAR | AF_CONTROL, 'l', ID_FILE},
    {AF_CHAR | AF_CONTROL, 'p', ID_PATHLIST},
    {AF_CHAR | AF_CONTROL, 's', ID_SETUP},
    {AF_CHAR | AF_CONTROL, 'i', ID_INFO_PRODUCT},
    {AF_CHAR | AF_CONTROL, 'a', ID_INFO_AUTHOR},
    {AF_CHAR | AF_CONTROL, 'w', ID_INFO_MORE},
    {AF_CHAR | AF_CONTROL, 'd', ID_PRINT},
    {AF_CHAR | AF_VIRTUALKEY | AF_ALT, 'x', ID_END},
    {AF_VIRTUALKEY, VK_F2, ID_SCAN},
    {AF_CHAR | AF_VIRTUALKEY, 'e', ID_SCAN},
    {AF_VIRTUALKEY, VK_F3, ID_END},
    {AF_VIRTUALKEY, VK_F4, ID_PRINT},
    {AF_VIRTUALKEY, VK_F5, ID_FILE},
    {AF_VIRTUALKEY, VK_F6, ID_PATHLIST},
    {AF_VIRTUALKEY, VK_F7, ID_LARGEST},
    {AF_VIRTUALKEY, VK_F8, ID_TYPES},
    {AF_VIRTUALKEY, VK_F9, ID_COMPARE},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F9, ID_GROWTH},
    // Keys of the chart that the table above leaves free.
    {AF_VIRTUALKEY | AF_ALT, VK_LEFT, ID_BACK},
    {AF_VIRTUALKEY | AF_ALT, VK_RIGHT, ID_FORWARD},
    {AF_VIRTUALKEY, VK_BROWSERBACK, ID_BACK},
    {AF_VIRTUALKEY, VK_BROWSERFORWARD, ID_FORWARD},
    {AF_VIRTUALKEY, VK_BACKSPACE, ID_PARENT},
    {AF_VIRTUALKEY, VK_HOME, ID_ROOT},
    {AF_VIRTUALKEY, VK_DOWN, ID_NEXT},
    {AF_VIRTUALKEY, VK_RIGHT, ID_NEXT},
    {AF_VIRTUALKEY, VK_UP, ID_PREVIOUS},
    {AF_VIRTUALKEY, VK_LEFT, ID_PREVIOUS},
    {AF_VIRTUALKEY, VK_NEWLINE, ID_OPEN},
    {AF_VIRTUALKEY, VK_ENTER, ID_OPEN},
    // Commands on the selected entry.
    {AF_CHAR | AF_CONTROL | AF_SHIFT, 'o', ID_ENTRY_FILES},
    {AF_CHAR | AF_CONTROL, 'c', ID_ENTRY_COPY},
    {AF_CHAR | AF_CONTROL, 'r', ID_ENTRY_AGAIN},
    {AF_VIRTUALKEY, VK_DELETE, ID_ENTRY_TRASH},
    {AF_VIRTUALKEY | AF_SHIFT, VK_DELETE, ID_ENTRY_DELETE},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F10, ID_ENTRY_POPUP},
    {AF_VIRTUALKEY, VK_CONTEXTMENU, ID_ENTRY_POPUP},
};

// The row count is derived from the array, so a new key needs only its own row in main_accels.
const PMACCELTABLE karu3_accels[] = {
    {ID_MAINWINDOW, main_accels, sizeof main_accels / sizeof main_accels[0]},
};
// Counts the tables, not the keys: 1 with the single row above.
const ULONG karu3_accel_count = sizeof karu3_accels / sizeof karu3_accels[0];
