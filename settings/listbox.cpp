// PeltoDlgProc: lists the shown directory and its subdirectories from the last scan and makes
// the one taken the shown directory. The list shows the names as screens do; the paths taken
// are the names' own bytes, kept beside the list.
#include "settings/listbox.h"

#include <cstring>
#include <string>
#include <vector>

#include "chart/entries.h"
#include "resources/karu3_dialog.h"
#include "scan/compare.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/trace.h"

// The source lines that the trace lines of this procedure carry.
enum {
    LINE_ENTER = 94,
    LINE_CHOSEN = 133,
    LINE_CHOSEN_PATH = 134,
    LINE_OK = 148,
    LINE_CANCEL = 157,
};

static void trace_line(int line, const char* text)
{
    trace("PeltoDlgProc", "listbox", line, text);
}

// The paths of the list's items, in their order; window thread, for the dialog's life.
static std::vector<std::string> listed_paths;

// "T:\usr  12.5MB  42%": the path with its size and its share of the shown directory, as the
// legend shows them.
static std::string item_text(const DirEntry& e, uint64_t total, const Before& was)
{
    char size[32], share[32];
    format_size_text(e.tree_alloc, size);
    std::string text = shown_name(e.name) + "  " + (size + std::strspn(size, " "));
    if (WindowSettings.Prozent.load()) {
        format_share_text(1, e.tree_alloc, total, share);
        text += "  " + std::string(share + std::strspn(share, " "));
    }
    char change[16];
    format_change_text(was.there, was.tree_alloc, true, e.tree_alloc, change);
    if (change[0]) text += "  " + std::string(change + std::strspn(change, " "));
    return text;
}

static void fill_list(HWND hwnd)
{
    // The main window sets its title on WM_USER, as after each drawing.
    WinSendMsg(hwnd_client, WM_USER, MPVOID, MPVOID);
    WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_DELETEALL, MPVOID, MPVOID);
    LONG count = 0;
    DirEntry* entries = nullptr;
    std::string shown = copy_path(Pfad_Anzeige);
    LONG n = liefere_Ausgabedaten(shown.c_str(), &count, &entries);
    listed_paths.clear();
    if (n > 0) {
        uint64_t total = entries[0].tree_alloc;
        // The changes since the baseline, when one is chosen; nothing changes without one.
        std::shared_ptr<const DirTree> base = baseline_tree.load();
        std::string dir = entries[0].name;
        BeforeDir was = before_dir(base ? base->root : nullptr, dir);
        // Entry 0 counts the whole subtree, so it normally heads the list.
        sort_entries(0, n - 1, entries);
        for (LONG i = 0; i < n; i++) {
            listed_paths.push_back(entries[i].name);
            Before b = !base                    ? Before{true, 0, entries[i].tree_alloc}
                       : entries[i].name == dir ? was.self
                                                : before_child(was, entries[i].name);
            WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                              MPFROMP(item_text(entries[i], total, b).c_str()));
        }
        delete[] entries;
    } else {
        WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(NO_DATA_LINE));
    }
    WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
}

// The highlighted entry becomes the shown directory (not the no-data line); the dialog ends
// with 1 either way.
static void take_entry(HWND hwnd)
{
    SHORT sel = (SHORT)SHORT1FROMMR(WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_QUERYSELECTION,
                                                      MPFROMSHORT(LIT_FIRST), MPVOID));
    // The no-data line has no path.
    if (sel >= 0 && (size_t)sel < listed_paths.size()) {
        set_path(Pfad_Anzeige, listed_paths[sel]);
        trace_line(LINE_CHOSEN, " -- Hallo3 --\n");
        trace_line(LINE_CHOSEN_PATH, escaped_name(copy_path(Pfad_Anzeige)).c_str());
    }
    WinDismissDlg(hwnd, 1);
}

MRESULT PeltoDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            fill_list(hwnd);
            return MRFROMLONG(FALSE);
        case WM_CONTROL:
            if (SHORT2FROMMP(mp1) == LN_ENTER) {
                trace_line(LINE_ENTER, "Listbox-dlg: LN-enter \n");
                take_entry(hwnd);
            }
            return MRFROMLONG(0);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:
                    // OK takes the highlighted entry, as Enter does.
                    trace_line(LINE_OK, "dlg DID_OK knopf \n");
                    take_entry(hwnd);
                    return MRFROMLONG(0);
                case DID_CANCEL:
                    trace_line(LINE_CANCEL, "dlg DID_Cancel knopf\n");
                    WinDismissDlg(hwnd, 0);
                    return MRFROMLONG(0);
            }
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
