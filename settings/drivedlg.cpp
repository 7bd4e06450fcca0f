// DriveDlgProc: the list of drives C to Z, the not-ready question through query_drive, and
// the choice of the drive to measure.
#include "settings/drivedlg.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "settings/drives.h"
#include "shell/globals.h"
#include "shell/names.h"

LONG dlg_disk = 3;
char dlg_letter[2];

#define LINE_SIZE 260  // bytes of an item's text as the dialog reads it

// A text padded with blanks or cut to exactly `width` characters, never splitting one.
static std::string fit_columns(const char* text, size_t width)
{
    std::string s(text);
    size_t counted = 0;
    s.resize(utf8_prefix_bytes(s, width, &counted));
    s.append(width - counted, ' ');
    return s;
}

std::string format_drive_line(int n, const DriveInfo& info)
{
    uint64_t divisor = 1;
    const char* unit = "B ";
    if (info.total_bytes > 1048576) {
        divisor = 1048576;
        unit = "MB";
    } else if (info.total_bytes > 1024) {
        divisor = 1024;
        unit = "KB";
    }
    char label[16], name[8];
    std::snprintf(label, sizeof label, "%.*s", (int)sizeof label - 1, info.volume_label);
    std::snprintf(name, sizeof name, "%.*s", (int)sizeof name - 1, info.fs_name);
    char head[96];
    std::snprintf(head, sizeof head, "%c  T:%4llu %s  F:%4llu %s  V:", (char)('A' + n),
                  (unsigned long long)(info.total_bytes / divisor), unit,
                  (unsigned long long)(info.free_bytes / divisor), unit);
    char tail[32];
    std::snprintf(tail, sizeof tail, "  Type:%d", (int)info.fs_type);
    return head + fit_columns(label, 11) + "  N:" + fit_columns(name, 8) + tail;
}

static void fill_drive_list(HWND hwnd)
{
    ULONG disk = 0, map = 0;
    if (DosQueryCurrentDisk(&disk, &map) == NO_ERROR) {
        dlg_disk = (LONG)disk;
        dlg_letter[0] = (char)('A' + disk - 1);
    } else {
        dlg_letter[0] = 0;
        map = 0;  // no drive lines without a drive map
    }
    dlg_letter[1] = 0;
    WinSendDlgItemMsg(hwnd, ID_DRIVE_COMBO, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(dlg_letter));
    for (int n = 2; n < 26; n++) {
        if (!(map & (1u << n)) || (No_Drive & (1u << n))) continue;
        DriveInfo info{};
        if (query_drive((ULONG)n + 1, &info, hwnd) != 1) continue;
        std::string line = format_drive_line(n, info);
        WinSendDlgItemMsg(hwnd, ID_DRIVE_COMBO, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(line.c_str()));
    }
    WinSendDlgItemMsg(hwnd, ID_DRIVE_COMBO, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
}

// The text of the selected line; FALSE when no line is selected.
static bool selected_line(HWND hwnd, char* text)
{
    SHORT sel = (SHORT)SHORT1FROMMR(
        WinSendDlgItemMsg(hwnd, ID_DRIVE_COMBO, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
    text[0] = 0;
    if (sel == LIT_NONE) return false;
    WinSendDlgItemMsg(hwnd, ID_DRIVE_COMBO, LM_QUERYITEMTEXT, MPFROM2SHORT(sel, LINE_SIZE),
                      MPFROMP(text));
    return true;
}

// Enter or a double click: the drive becomes the current one, then OK follows.
static void on_enter(HWND hwnd)
{
    char text[LINE_SIZE];
    if (!selected_line(hwnd, text)) {
        WinMessageBox(HWND_DESKTOP, hwnd, "DosSetDefaultDisk", karu3_text(IDS_BOX_CBN_ENTER), 0,
                      MB_OK | MB_WARNING);
        return;
    }
    dlg_letter[0] = text[0];
    dlg_disk = text[0] - 'A' + 1;
    if (DosSetDefaultDisk((ULONG)dlg_disk) != NO_ERROR) {
        WinMessageBox(HWND_DESKTOP, hwnd, karu3_text(IDS_BOX_NOT_CHANGED),
                      karu3_text(IDS_BOX_WARNING), 0, MB_OK | MB_WARNING);
        return;
    }
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), MPVOID);
}

static void on_ok(HWND hwnd)
{
    char text[LINE_SIZE];
    // An empty first line (the current disk was not known) names no drive: nothing changes.
    if (selected_line(hwnd, text) && text[0] >= 'A' && text[0] <= 'Z') {
        char drive[3] = {text[0], ':', 0};
        set_path(Pfad_Anzeige, drive);
        set_path(Pfad_Messen, drive);
        title_bytes = 0;
        title_files = 0;
    }
    WinDismissDlg(hwnd, 1);
}

MRESULT DriveDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            fill_drive_list(hwnd);
            return MRFROMLONG(FALSE);
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == ID_DRIVE_COMBO && SHORT2FROMMP(mp1) == CBN_ENTER)
                on_enter(hwnd);
            return MRFROMLONG(0);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:
                    on_ok(hwnd);
                    return MRFROMLONG(0);
                case DID_CANCEL:
                    WinDismissDlg(hwnd, 0);
                    return MRFROMLONG(0);
            }
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
