// LargestDlgProc and TypesDlgProc: the largest files and the file types of the last scan, as
// the findings published with its tree hold them.
#include "settings/largest.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chart/entries.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/findings.h"
#include "settings/listbox.h"
#include "shell/globals.h"
#include "shell/names.h"

// The findings the open dialog shows and the order of its lines; window thread only.
static std::shared_ptr<const ScanFindings> shown_findings;
static std::vector<const LargeFile*> listed_files;
static bool listed_by_date;

static std::string size_text(uint64_t bytes)
{
    char text[32];
    format_size_text(bytes, text);
    return text;
}

// "  12.5MB  24.12.2026 14:03  T:\home\anna\film.mkv"
static std::string file_line(const LargeFile& f)
{
    char date[32] = "";
    if (!format_local_time(f.mtime, date)) date[0] = 0;
    return size_text(f.alloc) + "  " + date + "  " + shown_name(f.dir_path + "\\" + f.name);
}

static void fill_files(HWND hwnd, bool by_date)
{
    listed_by_date = by_date;
    HWND list = WinWindowFromID(hwnd, ID_LARGEST_LIST);
    WinSendMsg(list, LM_DELETEALL, MPVOID, MPVOID);
    listed_files.clear();
    if (!shown_findings || shown_findings->largest.empty()) {
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                   MPFROMP(karu3_text(IDS_NO_DATA_LINE)));
        return;
    }
    for (const LargeFile& f : shown_findings->largest)
        listed_files.push_back(&f);
    // The list comes biggest first; by date the newest first, equal dates in size order.
    if (by_date)
        std::stable_sort(
            listed_files.begin(), listed_files.end(),
            [](const LargeFile* a, const LargeFile* b) { return a->mtime > b->mtime; });
    for (const LargeFile* f : listed_files)
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(file_line(*f).c_str()));
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
}

// The entry commands that apply to a file.
static const USHORT file_commands[] = {ID_ENTRY_FILES, ID_ENTRY_COPY, ID_ENTRY_TRASH,
                                       ID_ENTRY_DELETE, ID_ENTRY_EXCLUDE};

static bool file_command_id(ULONG id)
{
    return std::find(std::begin(file_commands), std::end(file_commands), id) !=
           std::end(file_commands);
}

static SHORT selected_line(HWND hwnd)
{
    return (SHORT)SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_LARGEST_LIST, LM_QUERYSELECTION,
                                                 MPFROMSHORT(LIT_FIRST), MPVOID));
}

// An entry command on the highlighted file; a file that went leaves the list, the line after it
// highlighted.
static void file_command(HWND hwnd, USHORT id)
{
    SHORT sel = selected_line(hwnd);
    if (sel < 0 || (size_t)sel >= listed_files.size()) return;
    LargeFile file = *listed_files[sel];
    FileCommand ask = {hwnd, id, {0, 0}, &file};
    if (!LONGFROMMR(WinSendMsg(hwnd_client, WM_FILE_COMMAND, MPFROMP(&ask), MPVOID))) return;
    shown_findings = load_findings();
    fill_files(hwnd, listed_by_date);
    if (!listed_files.empty())
        WinSendDlgItemMsg(hwnd, ID_LARGEST_LIST, LM_SELECTITEM,
                          MPFROMSHORT(std::min<size_t>((size_t)sel, listed_files.size() - 1)),
                          MPFROMSHORT(TRUE));
}

// The file menu beside the highlighted line (keys) or at the pointer.
static void file_menu(HWND hwnd, MPARAM mp1, bool pointer)
{
    if (listed_files.empty()) return;
    HWND list = WinWindowFromID(hwnd, ID_LARGEST_LIST);
    POINTL at = {SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
    if (!pointer) {
        SWP swp;
        WinQueryWindowPos(list, &swp);
        at = {swp.cx / 3, swp.cy / 2};
    }
    WinMapWindowPoints(list, hwnd, &at, 1);
    FileCommand ask = {hwnd, ID_ENTRY_POPUP, at, nullptr};
    WinSendMsg(hwnd_client, WM_FILE_COMMAND, MPFROMP(&ask), MPVOID);
}

// The highlighted file's directory becomes the shown one.
static void show_directory(HWND hwnd)
{
    SHORT sel = selected_line(hwnd);
    if (sel < 0 || (size_t)sel >= listed_files.size()) {
        WinDismissDlg(hwnd, 0);
        return;
    }
    set_path(Pfad_Anzeige, listed_files[sel]->dir_path);
    WinDismissDlg(hwnd, 1);
}

MRESULT LargestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            shown_findings = load_findings();
            fill_files(hwnd, false);
            return MRFROMLONG(FALSE);
        case WM_CONTROL:
            if (SHORT2FROMMP(mp1) == LN_ENTER) show_directory(hwnd);
            return MRFROMLONG(0);
        case WM_CONTEXTMENU:
            file_menu(hwnd, mp1, SHORT1FROMMP(mp2) != 0);
            return MRFROMLONG(TRUE);
        case WM_CHAR:
            // The main window's keys for the entry commands, on the highlighted file.
            if (ULONG cmd = WinQueryAccelCommand(ID_MAINWINDOW, mp1, mp2)) {
                if (cmd == ID_ENTRY_POPUP) {
                    file_menu(hwnd, MPVOID, false);
                    return MRFROMLONG(TRUE);
                }
                if (file_command_id(cmd)) {
                    file_command(hwnd, (USHORT)cmd);
                    return MRFROMLONG(TRUE);
                }
            }
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        case WM_COMMAND:
            if (file_command_id(SHORT1FROMMP(mp1))) {
                file_command(hwnd, SHORT1FROMMP(mp1));
                return MRFROMLONG(0);
            }
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:
                    show_directory(hwnd);
                    return MRFROMLONG(0);
                case ID_SORT_SIZE:
                case ID_SORT_DATE:
                    fill_files(hwnd, SHORT1FROMMP(mp1) == ID_SORT_DATE);
                    return MRFROMLONG(0);
                case DID_CANCEL:
                    WinDismissDlg(hwnd, 0);
                    return MRFROMLONG(0);
            }
            return MRFROMLONG(0);
        case WM_DESTROY:
            listed_files.clear();
            shown_findings.reset();
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// "gz        1.5GB  12.3%  4711": the type (lower-cased; "(ohne)" for none, "andere" for the
// rest), its allocation, its share of the drive and its files.
static std::string type_line(const FileType& t, uint64_t total)
{
    char share[32], line[160];
    format_share_text(1, t.alloc, total, share);
    std::snprintf(line, sizeof line, "%-12s %s %s %8llu", shown_name(type_label(t)).c_str(),
                  size_text(t.alloc).c_str(), share, (unsigned long long)t.files);
    return line;
}

MRESULT TypesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG: {
            std::shared_ptr<const ScanFindings> f = load_findings();
            HWND list = WinWindowFromID(hwnd, ID_TYPES_LIST);
            if (!f || f->types.empty()) {
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                           MPFROMP(karu3_text(IDS_NO_DATA_LINE)));
                return MRFROMLONG(FALSE);
            }
            uint64_t total = f->tree->root->tree_alloc;
            for (const FileType& t : f->types)
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                           MPFROMP(type_line(t, total).c_str()));
            return MRFROMLONG(FALSE);
        }
        case WM_COMMAND:
            // 1: show the types as the chart's pie.
            WinDismissDlg(hwnd, SHORT1FROMMP(mp1) == ID_TYPES_PIE ? 1 : 0);
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
