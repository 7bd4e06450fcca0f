// The six pages of the setup notebook: each fills its controls from the settings in memory.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/exclude.h"
#include "settings/setup.h"
#include "shell/globals.h"

// Fills the controls of each notebook page when its WM_INITDLG arrives, and serves the few
// controls that act while the notebook is open. Edits mostly stay in the controls until save_setup
// reads them back, so the ids and bit positions used here must match the ones used there. The
// printer name is the exception, as it goes straight to its global. Page procedures answer
// WM_INITDLG with TRUE, which leaves the focus alone, and keep WM_COMMAND from the default
// procedure where they handle it.
static void set_check(HWND page, ULONG id, ULONG state)
{
    WinSendDlgItemMsg(page, id, BM_SETCHECK, MPFROMSHORT(state ? 1 : 0), MPVOID);
}

// The start drive heads the list, even when it is excluded or gone; then every drive there is.
static void fill_start_drives(HWND page)
{
    char letter[2] = {Start_Drive, 0};
    WinSendDlgItemMsg(page, ID_START_DRIVE, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(letter));
    // Preselecting the first entry means that a save without a new choice stores the same drive
    // again.
    WinSendDlgItemMsg(page, ID_START_DRIVE, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    ULONG disk = 0, map = 0;
    // On an error the list keeps the start drive alone, which is still selected and can be saved.
    if (DosQueryCurrentDisk(&disk, &map) != NO_ERROR) {
        WinMessageBox(HWND_DESKTOP, setup_notebook, "DosQueryCurrentDisk",
                      karu3_text(IDS_BOX_LITTLE_ERROR), 0, MB_OK | MB_WARNING);
        return;
    }
    // Bit n of map is drive 'A' + n, and excluded drives are left out. With map 0x1C and No_Drive
    // 8, C and E are appended. The start drive is not skipped, so it can appear a second time
    // further down.
    for (int n = 2; n < 26; n++) {
        if (!(map & (1u << n)) || (No_Drive & (1u << n))) continue;
        letter[0] = (char)('A' + n);
        WinSendDlgItemMsg(page, ID_START_DRIVE, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(letter));
    }
}

MRESULT StartPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            set_check(hwnd, ID_AUTO_START, Auto_Start);
            set_check(hwnd, ID_MOUSING_SCAN, Mousing_Scan_yes);
            set_check(hwnd, ID_SCAN_SAVE, Scan_Save);
            set_check(hwnd, ID_START_LW_YES, Start_LW_yes);
            set_check(hwnd, ID_READ_ONLY, Read_Only_Box);
            fill_start_drives(hwnd);
            return MRFROMLONG(TRUE);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT PathPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG: {
            char text[16];
            // Printed as a signed number, so that a value entered as -1 and held as 0xFFFFFFFF
            // appears as -1 again.
            std::snprintf(text, sizeof text, "%d", (int)Max_Path_Len.load());
            WinSetWindowText(WinWindowFromID(hwnd, ID_MAX_PATH_LEN), text);
            set_check(hwnd, ID_PROZENT, WindowSettings.Prozent);
            USHORT columns = Spalten;
            // A value outside 1 to 3 would address some other control; it falls back to one
            // column. Spalten 3 checks ID_ONE_COLUMN + 2.
            if (columns < 1 || columns > 3) columns = 1;
            set_check(hwnd, ID_ONE_COLUMN + columns - 1, 1);
            return MRFROMLONG(TRUE);
        }
        // Kept from WinDefDlgProc, whose answer to a command is to dismiss the dialog, which here
        // is the page itself.
        case WM_COMMAND:
            return MRFROMLONG(TRUE);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// The fields are served by ColourFieldProc.
MRESULT ColourPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        // Nothing is filled in here: open_notebook colours and subclasses the fields once all the
        // pages are loaded.
        case WM_INITDLG:
        case WM_COMMAND:
            return MRFROMLONG(TRUE);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT DrivesPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        // The masked bit is passed on as it is, since set_check turns each nonzero state into 1:
        // with No_Drive 40, drive D (n = 3) passes 8 and is checked.
        case WM_INITDLG:
            for (int n = 2; n < 26; n++)
                set_check(hwnd, ID_NO_DRIVE_BASE + n, No_Drive & (1u << n));
            return MRFROMLONG(TRUE);
        case WM_COMMAND:
            return MRFROMLONG(TRUE);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// The report target changes as soon as its field loses the focus, before and without a save.
MRESULT PrinterPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND field = WinWindowFromID(hwnd, ID_DRUCKER_NAME);
    switch (msg) {
        case WM_INITDLG:
            WinSetWindowText(field, DruckerName);
            return MRFROMLONG(TRUE);
        case WM_CONTROL:
            // The low half of mp1 is the control's id, the high half its notification code; only
            // the name field losing the focus counts.
            if (SHORT1FROMMP(mp1) == ID_DRUCKER_NAME && SHORT2FROMMP(mp1) == EN_KILLFOCUS) {
                char name[sizeof DruckerName];
                // Zeroing first leaves no bytes of an older, longer name behind the new one when
                // the whole array is copied.
                memset(name, 0, sizeof name);
                WinQueryWindowText(field, sizeof name, name);
                memcpy(DruckerName, name, sizeof DruckerName);
                // The field is set to what was really kept, so a name longer than 63 characters is
                // visibly cut. Cancel does not bring the former name back.
                WinSetWindowText(field, DruckerName);
            }
            return MRFROMLONG(TRUE);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// A pattern typed into the field joins the list unless it is no usable glob: then a box names
// the reason, and the field keeps it for mending.
static void add_pattern(HWND page)
{
    char text[kPatternMax];
    text[0] = 0;
    WinQueryDlgItemText(page, ID_EXCLUDE_PATTERN, sizeof text, text);
    // A null result means that the pattern is usable; otherwise it points to the reason shown in
    // the box.
    if (const char* reason = exclude_pattern_error(text)) {
        // The extra 256 bytes are for the box's wording and the reason; snprintf cuts whatever
        // goes beyond that.
        char message[kPatternMax + 256];
        std::snprintf(message, sizeof message, karu3_text(IDS_BAD_PATTERN_BOX), text, reason);
        WinMessageBox(HWND_DESKTOP, page, message, karu3_text(IDS_TAB_EXCLUDE), 0,
                      MB_OK | MB_WARNING);
        return;
    }
    // Only the list box changes. The pattern takes effect when save_exclusions reads the list, and
    // Cancel drops it.
    WinSendDlgItemMsg(page, ID_EXCLUDE_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text));
    WinSetDlgItemText(page, ID_EXCLUDE_PATTERN, "");
}

static void remove_pattern(HWND page)
{
    SHORT sel = (SHORT)SHORT1FROMMR(WinSendDlgItemMsg(page, ID_EXCLUDE_LIST, LM_QUERYSELECTION,
                                                      MPFROMSHORT(LIT_FIRST), MPVOID));
    // With nothing selected the button does nothing. As with adding, the stored patterns stay
    // untouched until the save.
    if (sel != LIT_NONE)
        WinSendDlgItemMsg(page, ID_EXCLUDE_LIST, LM_DELETEITEM, MPFROMSHORT(sel), MPVOID);
}

MRESULT ExcludePageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG: {
            std::vector<std::string> patterns;
            {
                // The patterns are copied under the lock and sent to the list box after its
                // release, so other threads never wait for window messages.
                std::lock_guard<std::mutex> hold(exclude_lock);
                patterns = Exclude_Patterns;
            }
            for (const std::string& p : patterns)
                WinSendDlgItemMsg(hwnd, ID_EXCLUDE_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                                  MPFROMP(p.c_str()));
            set_check(hwnd, ID_EXCLUDE_CACHES, Exclude_Caches);
            return MRFROMLONG(TRUE);
        }
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case ID_EXCLUDE_ADD:
                    add_pattern(hwnd);
                    break;
                case ID_EXCLUDE_REMOVE:
                    remove_pattern(hwnd);
                    break;
            }
            // Also reached by commands of other controls, which are thereby ignored.
            return MRFROMLONG(TRUE);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
