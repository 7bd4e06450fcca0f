// PeltoDlgProc: lists the shown directory and its subdirectories from the last scan and makes
// the one taken the shown directory. The list shows the names as screens do; the paths taken
// are the names' own bytes, kept beside the list.
#include "settings/listbox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "chart/entries.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/compare.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/parts.h"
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

// The directory listed and its entries in the list's order; window thread, for the dialog's
// life. The paths are made for the entry taken alone.
static DirView listed;
static std::vector<LONG> listed_order;

static void forget_listed(void)
{
    listed = DirView();
    std::vector<LONG>().swap(listed_order);
}

// "12.5MB" and "42%": each distinct text of a big directory formatted once.
struct ItemTexts {
    uint64_t total;
    std::unordered_map<uint64_t, std::string> sizes, shares;
    const std::string& size(uint64_t bytes)
    {
        auto [it, fresh] = sizes.try_emplace(size_text_key(bytes));
        if (fresh) {
            char text[32];
            format_size_text(bytes, text);
            it->second = text + std::strspn(text, " ");
        }
        return it->second;
    }
    const std::string& share(uint64_t part)
    {
        auto [it, fresh] = shares.try_emplace(share_text_key(1, part, total));
        if (fresh) {
            char text[32];
            format_share_text(1, part, total, text);
            it->second = text + std::strspn(text, " ");
        }
        return it->second;
    }
};

// "T:\usr  12.5MB  42%": the path with its size and its share of the shown directory, as the
// legend shows them, and its change since the baseline; appended to `out` with its NUL.
static void append_item(std::string& out, const std::string& shown_dir, const char* leaf,
                        uint64_t alloc, ItemTexts& texts, bool shares, const Before& was)
{
    out += shown_dir;
    if (leaf) {
        out += '\\';
        if (std::strchr(leaf, '\xEF'))
            out += shown_name(leaf);
        else
            out += leaf;
    }
    out += "  ";
    out += texts.size(alloc);
    if (shares) {
        out += "  ";
        out += texts.share(alloc);
    }
    char change[16];
    if (was.there && was.tree_alloc == alloc)
        change[0] = 0;  // the rule without a baseline
    else
        format_change_text(was.there, was.tree_alloc, true, alloc, change);
    if (change[0]) out.append("  ").append(change + std::strspn(change, " "));
    out += '\0';
}

// The lines of the list in its order, made in parts at the same time: each part's texts one
// after another, each ended by its NUL, and where each begins.
struct ListLines {
    const std::vector<EntryKey>* order;
    const BeforeDir* was;
    bool compared, shares;
    uint64_t total;
    std::string shown_dir;
    int parts;
    std::string text[PARTS_MAX];
    std::vector<size_t> starts;  // in the part's text
};

static void make_lines(void* arg, int part)
{
    ListLines* l = static_cast<ListLines*>(arg);
    LONG n = static_cast<LONG>(l->order->size());
    LONG from, to;
    part_range(n, l->parts, part, &from, &to);
    ItemTexts texts{l->total, {}, {}};
    std::string& all = l->text[part];
    all.reserve(static_cast<size_t>(to - from) * (l->shown_dir.size() + 32));
    for (LONG k = from; k < to; k++) {
        LONG i = (*l->order)[k].index;
        const DirNode& e = listed.entry(i);
        Before b = !l->compared ? Before{true, 0, e.tree_alloc}
                   : i == 0     ? l->was->self
                                : before_child(*l->was, listed.entry_path(i));
        l->starts[k] = all.size();
        append_item(all, l->shown_dir, i ? e.name : nullptr, e.tree_alloc, texts, l->shares, b);
    }
}

static void fill_list(HWND hwnd)
{
    // The main window sets its title on WM_USER, as after each drawing.
    WinSendMsg(hwnd_client, WM_USER, MPVOID, MPVOID);
    WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_DELETEALL, MPVOID, MPVOID);
    forget_listed();
    LONG n = view_Ausgabedaten(copy_path(Pfad_Anzeige).c_str(), &listed);
    if (n > 0) {
        // The changes since the baseline, when one is chosen; nothing changes without one.
        std::shared_ptr<const DirTree> base = baseline_tree.load();
        BeforeDir was = before_dir(base ? base->root : nullptr, listed.path);
        // Entry 0 counts the whole subtree, so it normally heads the list.
        std::vector<EntryKey> order(n);
        for (LONG i = 0; i < n; i++)
            order[i] = {listed.entry(i).tree_alloc, i};
        sort_entry_keys(n, order.data());
        auto lines = std::make_unique<ListLines>();
        lines->order = &order;
        lines->was = &was;
        lines->compared = base != nullptr;
        lines->shares = WindowSettings.Prozent.load() != 0;
        lines->total = listed.node->tree_alloc;
        lines->shown_dir = shown_name(listed.path);
        lines->parts = static_cast<int>(std::min<LONG>(4, n / 8192 + 1));
        lines->starts.resize(n);
        run_in_parts(lines->parts, make_lines, lines.get());
        std::vector<PCSZ> items(n);
        listed_order.resize(n);
        for (int p = 0, k = 0; p < lines->parts; p++)
            for (LONG end = (LONG)((int64_t)n * (p + 1) / lines->parts); k < end; k++) {
                items[k] = lines->text[p].data() + lines->starts[k];
                listed_order[k] = order[k].index;
            }
        LBOXINFO info{LIT_END, static_cast<ULONG>(n), 0, 0};
        WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_INSERTMULTITEMS, MPFROMP(&info),
                          MPFROMP(items.data()));
    } else {
        WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                          MPFROMP(karu3_text(IDS_NO_DATA_LINE)));
    }
    WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
}

// The highlighted entry becomes the shown directory (not the no-data line); the dialog ends
// with 1 either way.
static void take_entry(HWND hwnd)
{
    // A huge directory's list has more lines than a SHORT counts.
    LONG sel = (LONG)LONGFROMMR(WinSendDlgItemMsg(hwnd, ID_PATHLIST_LIST, LM_QUERYSELECTION,
                                                  MPFROMSHORT(LIT_FIRST), MPVOID));
    // The no-data line has no path.
    if (sel >= 0 && (size_t)sel < listed_order.size()) {
        set_path(Pfad_Anzeige, listed.entry_path(listed_order[sel]));
        trace_line(LINE_CHOSEN, " -- Hallo3 --\n");
        trace_line(LINE_CHOSEN_PATH, escaped_name(copy_path(Pfad_Anzeige)).c_str());
    }
    forget_listed();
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
                    forget_listed();
                    WinDismissDlg(hwnd, 0);
                    return MRFROMLONG(0);
            }
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
