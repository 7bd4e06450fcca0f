// CompareDlgProc: the drive's saved scans, one line each; the one taken becomes the baseline.
#include "settings/comparedlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/entries.h"
#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/compare.h"
#include "shell/globals.h"

// The files of the list's lines, in their order; window thread, for the dialog's life.
static std::vector<std::string> listed_files;

// "24.12.2026 18:03  1.2GB  4711 Dateien".
static std::string scan_line(const SavedScanInfo& scan)
{
    char date[32] = "", size[16], line[160];
    format_scan_date(scan.time, date);
    format_size_text(scan.alloc, size);
    // strspn counts the blanks in front of the size text and the pointer skips them, so "  1.2GB"
    // goes in as "1.2GB". The resource text has to take two strings and an unsigned long long, in
    // this order; snprintf cuts the line at 159 bytes.
    std::snprintf(line, sizeof line, karu3_text(IDS_SCAN_LINE), date, size + std::strspn(size, " "),
                  (unsigned long long)scan.files);
    return line;
}

static std::string shown_drive(void)
{
    return copy_path(Pfad_Anzeige).substr(0, 2);
}

static void fill_list(HWND hwnd)
{
    listed_files.clear();
    std::string current;
    current = baseline_file;
    SHORT select = 0;
    for (const SavedScanInfo& scan : saved_scans_listed(shown_drive().c_str())) {
        if (scan.file == current) select = (SHORT)listed_files.size();
        listed_files.push_back(scan.file);
        WinSendDlgItemMsg(hwnd, ID_COMPARE_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(scan_line(scan).c_str()));
    }
    // This line gets no entry in listed_files, which is how take_scan tells it from a scan.
    if (listed_files.empty())
        WinSendDlgItemMsg(hwnd, ID_COMPARE_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(karu3_text(IDS_NO_SAVED)));
    WinSendDlgItemMsg(hwnd, ID_COMPARE_LIST, LM_SELECTITEM, MPFROMSHORT(select), MPFROMSHORT(TRUE));
}

// The highlighted scan becomes the baseline; one that cannot be read ends nothing.
static void take_scan(HWND hwnd)
{
    SHORT sel = (SHORT)SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_COMPARE_LIST, LM_QUERYSELECTION,
                                                      MPFROMSHORT(LIT_FIRST), MPVOID));
    // LIT_NONE is negative as a SHORT; the line of an empty list has index 0 while the size is 0
    // too. Both end with 0, baseline untouched.
    if (sel < 0 || (size_t)sel >= listed_files.size()) {
        WinDismissDlg(hwnd, 0);
        return;
    }
    std::string error;
    // A failed choice ends with 0, as Cancel does, and its reason goes to stderr.
    if (choose_baseline(listed_files[sel], shown_drive().c_str(), &error) != NO_ERROR) {
        std::fprintf(stderr, "karu3: %s\n", error.c_str());
        WinDismissDlg(hwnd, 0);
        return;
    }
    WinDismissDlg(hwnd, 1);
}

MRESULT CompareDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            fill_list(hwnd);
            return MRFROMLONG(FALSE);
        case WM_CONTROL:
            if (SHORT2FROMMP(mp1) == LN_ENTER) take_scan(hwnd);
            return MRFROMLONG(0);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:
                    take_scan(hwnd);
                    return MRFROMLONG(0);
                case ID_COMPARE_NONE:
                    forget_baseline();
                    show_growth = 0;
                    WinDismissDlg(hwnd, 1);
                    return MRFROMLONG(0);
                case DID_CANCEL:
                    WinDismissDlg(hwnd, 0);
                    return MRFROMLONG(0);
            }
            // Other commands stop here, because WinDefDlgProc would dismiss the dialog on a
            // WM_COMMAND.
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
