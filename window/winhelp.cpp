// Helpers of the main window: drive items, status and figure titles, popup menu, pointer zone.
#include "window/winhelp.h"

#include <cstdio>
#include <ctime>

#include "chart/shown.h"
#include "chart/changes.h"
#include "chart/entries.h"
#include "chart/slices.h"
#include "scan/compare.h"
#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "settings/drives.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/trace.h"

// The menu bar is a sibling of the client, not its child, so the search goes up to the frame and
// down again by FID_MENU.
static HWND menu_bar_of(HWND client)
{
    return WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_MENU);
}

// Refreshes the table first, then inserts one item for each slot from 2 to 25 whose `ready` is 1.
void add_drive_items(HWND client, DriveSlot* table)
{
    HWND menu = menu_bar_of(client);
    refresh_drive_table(table, client);
    bool new_row = true;
    for (int i = 2; i < 26; ++i) {
        DriveSlot& slot = table[i];
        if (slot.ready != 1) continue;
        slot.menu_item.iPosition = MIT_END;
        // Only the first item inserted carries MIS_BREAK, which starts a new row; the later ones
        // follow it on that row.
        slot.menu_item.afStyle = MIS_TEXT | (new_row ? MIS_BREAK : 0);
        slot.menu_item.afAttribute = 0;
        // The id carries the slot's index: slot 4 gets ID_DRIVE_FIRST + 4. remove_drive_items
        // finds its items by the same sum, so both must change together.
        slot.menu_item.id = (USHORT)(ID_DRIVE_FIRST + i);
        slot.menu_item.hwndSubMenu = NULLHANDLE;
        slot.menu_item.hItem = 0;
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&slot.menu_item), MPFROMP(slot.letter));
        new_row = false;
    }
}

void remove_drive_items(HWND client, DriveSlot* table)
{
    HWND menu = menu_bar_of(client);
    for (int i = 2; i < 26; ++i) {
        if (table[i].ready != 1) continue;
        // Clearing `ready` makes a second call skip this slot.
        table[i].ready = 0;
        WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(ID_DRIVE_FIRST + i, TRUE), MPVOID);
    }
}

// `format` may take one string argument, the version text. `sem` is posted before the title
// changes, and a title over 127 bytes is cut.
void show_status(const char* format, HEV sem)
{
    DosPostEventSem(sem);
    char title[128];
    std::snprintf(title, sizeof title, format, version_text);
    WinSetWindowText(hwnd_frame, title);
}

// The popup menu is loaded at its first use and kept for the run.
static HWND popup_menu;

LONG show_popup_menu(HWND client, MPARAM mp1)
{
    if (!popup_menu) popup_menu = WinLoadMenu(HWND_DESKTOP, NULLHANDLE, ID_POPUPMENU);
    if (!popup_menu) {
        if (auto_print) trace("show_popup_menu", "winhelp", __LINE__, "loadmenu: null\n");
        WinMessageBox(HWND_DESKTOP, client, "null", "loadmenu", 0, MB_OK);
        return 0;
    }
    // PU_POSITIONONITEM puts the item IDM_POPUP_MORE at the given point; the two CONSTRAIN flags
    // keep the menu on the screen.
    const ULONG flags =
        PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD;
    if (WinPopupMenu(client, hwnd_frame, popup_menu, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1),
                     IDM_POPUP_MORE, flags) != TRUE) {
        if (auto_print) trace("show_popup_menu", "winhelp", __LINE__, "popup: false\n");
        WinMessageBox(HWND_DESKTOP, client, "false", "popup", 0, MB_OK);
        // Dropping the handle with the window makes the next call load the menu afresh.
        WinDestroyWindow(popup_menu);
        popup_menu = NULLHANDLE;
    }
    return 0;
}

// The middle itself counts as left: with a frame 801 wide the half is 400, so 400 gives false and
// 401 true.
bool in_right_half(LONG x)
{
    SWP swp = {};
    WinQueryWindowPos(hwnd_frame, &swp);
    return x > (LONG)((USHORT)swp.cx / 2);
}

// 3 on a slice or legend line, whichever half it lies in; otherwise 2 for the right half and 1 for
// the left.
LONG pointer_zone(HWND client, MPARAM mp1)
{
    HPS ps = WinGetPS(client);
    LONG x = SHORT1FROMMP(mp1);
    LONG y = SHORT2FROMMP(mp1);
    LONG zone = hit_slice(ps, x, y) >= 0 || legend_hit(x, y) >= 0 ? 3 : in_right_half(x) ? 2 : 1;
    WinReleasePS(ps);
    return zone;
}

// snprintf returns the length the text would have needed, so `len` can pass `cb`. Each later part
// is therefore added only while `len` is below `cb`: with 256 and 300, `cb - len` would wrap to a
// huge size. The result can likewise exceed what `buf` holds.
int format_title(char* buf, size_t cb)
{
    char size[32];
    format_size_text(title_bytes, size);
    int len = std::snprintf(buf, cb, "%s  %s %s,%llu", version_text,
                            shown_name(copy_path(Pfad_Anzeige)).c_str(), size,
                            (unsigned long long)title_files.load());
    // A saved scan on screen says from when it is, a comparison since when.
    char date[32];
    if (len >= 0 && (size_t)len < cb && format_scan_date(shown_scan_time.load(), date))
        len += std::snprintf(buf + len, cb - (size_t)len, karu3_text(IDS_TITLE_SAVED), date);
    // Figures of a scan still under way.
    if (chart_source == CHART_PROVISIONAL && len >= 0 && (size_t)len < cb)
        len += std::snprintf(buf + len, cb - (size_t)len, "%s", karu3_text(IDS_TITLE_PROVISIONAL));
    if (len >= 0 && (size_t)len < cb && format_scan_date(baseline_time.load(), date))
        len += std::snprintf(buf + len, cb - (size_t)len, karu3_text(IDS_SINCE), date);
    // And what the scan left out.
    uint64_t dirs = left_out_dirs, files = left_out_files;
    // One nonzero count is enough, and then both are printed, a zero included.
    if ((dirs || files) && len >= 0 && (size_t)len < cb)
        len += std::snprintf(buf + len, cb - (size_t)len, karu3_text(IDS_TITLE_LEFT_OUT),
                             (unsigned long long)dirs, (unsigned long long)files);
    return len;
}

void set_title(void)
{
    char title[256];
    format_title(title, sizeof title);
    WinSetWindowText(hwnd_frame, title);
}
