// SetupDlgProc: the notebook and its six pages, the slice colours as the fields show them, and the
// save of every setting in a fixed order.
#include "settings/setup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/exclude.h"
#include "settings/profile.h"
#include "shell/globals.h"

// Opens the setup notebook and carries its edits back to the globals and the profile. SetupDlgProc
// has open_notebook load one page window per table row; each page fills its own controls, and the
// handles in setup_pages are what save_setup later reads the controls through. Slice colours take
// another path: they are copied to setup_colours, changed there by ColourFieldProc, and copied
// back by save_setup. Saving therefore needs the page windows, so it comes before WinDismissDlg.
// The exclusion functions can also be called without the notebook.
ULONG setup_colours[64];
HWND setup_pages[SETUP_PAGE_COUNT];
HWND setup_notebook;
PFNWP static_text_proc;

static const char app_global[] = "Global";

struct SetupPage {
    ULONG template_id;
    ULONG tab;  // string ids
    ULONG status;
    PFNWP proc;
};
// Row k creates setup_pages[k], so the rows must keep the order of the enum in setup.h. The
// numbers in the template names do not count: row 2 loads DLG_SETUP_PAGE4 and is
// SETUP_COLOUR_PAGE.
static const SetupPage pages[SETUP_PAGE_COUNT] = {
    {DLG_SETUP_PAGE1, IDS_TAB_START, IDS_STATUS_START, StartPageProc},
    {DLG_SETUP_PAGE2, IDS_TAB_PATH, IDS_STATUS_PATH, PathPageProc},
    {DLG_SETUP_PAGE4, IDS_TAB_COLOUR, IDS_STATUS_COLOUR, ColourPageProc},
    {DLG_SETUP_PAGE5, IDS_TAB_DRIVES, IDS_STATUS_DRIVES, DrivesPageProc},
    {DLG_SETUP_PAGE6, IDS_TAB_PRINT, IDS_STATUS_PRINT, PrinterPageProc},
    {DLG_SETUP_PAGE7, IDS_TAB_EXCLUDE, IDS_STATUS_EXCLUDE, ExcludePageProc},
};

MRESULT insert_page(HWND notebook, HWND owner, HWND* page, PFNWP proc, ULONG* page_id,
                    ULONG template_id, ULONG style, const char* status, const char* tab)
{
    *page_id = LONGFROMMR(
        WinSendMsg(notebook, BKM_INSERTPAGE, MPFROMLONG(0), MPFROM2SHORT(style, BKA_LAST)));
    WinSendMsg(notebook, BKM_SETSTATUSLINETEXT, MPFROMLONG(*page_id), MPFROMP(status));
    WinSendMsg(notebook, BKM_SETTABTEXT, MPFROMLONG(*page_id), MPFROMP(tab));
    *page = WinLoadDlg(notebook, owner, proc, NULLHANDLE, template_id, nullptr);
    // WM_INITDLG has already run inside WinLoadDlg, before *page was assigned. A page procedure
    // must therefore use its own hwnd while it initialises, not setup_pages.
    return WinSendMsg(notebook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(*page_id), MPFROMP(*page));
}

LONG set_colour_fields(LONG first, HWND page, ULONG first_id, LONG count)
{
    for (LONG i = 0; i < count; i++) {
        HWND field = WinWindowFromID(page, first_id + (ULONG)i);
        // Missing fields and entries past 63 are skipped, yet the result stays count: first 60
        // with count 8 colours four fields and returns 8.
        if (!field || first + i >= 64) continue;
        // The presentation parameter is passed as the address of 4 bytes, so the atomic entry is
        // first copied to a plain variable.
        ULONG fg = slice_colors[first + i];
        ULONG bg = WindowSettings.Col_Background;
        WinSetPresParam(field, PP_FOREGROUNDCOLOR, 4, &fg);
        WinSetPresParam(field, PP_BACKGROUNDCOLOR, 4, &bg);
    }
    return count;
}

LONG subclass_colour_fields(HWND page, ULONG first_id, LONG count)
{
    // One saved procedure serves all the fields, so they must share a window class. It has to be
    // read before the loop: afterwards the first field would answer with ColourFieldProc, which
    // would then call itself without end.
    static_text_proc = (PFNWP)WinQueryWindowPtr(WinWindowFromID(page, first_id), QWP_PFNWP);
    for (LONG i = 0; i < count; i++)
        if (HWND field = WinWindowFromID(page, first_id + (ULONG)i))
            WinSubclassWindow(field, ColourFieldProc);
    return count;
}

// A colour dropped on a field (or set on it) becomes that entry's working colour.
MRESULT ColourFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PRESPARAMCHANGED) {
        // The field's window id gives the colour index: ID_FIRST_SEGMENT + 5 is entry 5.
        LONG k = (LONG)WinQueryWindowUShort(hwnd, QWS_ID) - ID_FIRST_SEGMENT;
        // A reply of 4 bytes means that the field has a foreground colour of its own; inherited
        // ones are ignored, and a colour index is converted to RGB. The mask keeps the three
        // colour bytes. A background change also arrives here and merely reads the same foreground
        // again.
        ULONG found = 0, colour = 0;
        if (WinQueryPresParam(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, &found, 4, &colour,
                              QPF_NOINHERIT | QPF_ID2COLORINDEX) == 4 &&
            k >= 0 && k < 64)
            setup_colours[k] = colour & 0xFFFFFF;
    }
    // The message is passed on even after a colour was taken, so that the control can react to its
    // new colour.
    return static_text_proc ? static_text_proc(hwnd, msg, mp1, mp2)
                            : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

static void open_notebook(HWND hwnd)
{
    ULONG style = WinQueryWindowULong(setup_notebook, QWL_STYLE);
    WinSetWindowULong(setup_notebook, QWL_STYLE, style | BKS_SPIRALBIND);
    for (int k = 0; k < SETUP_PAGE_COUNT; k++) {
        ULONG page_id = 0;
        insert_page(setup_notebook, hwnd, &setup_pages[k], pages[k].proc, &page_id,
                    pages[k].template_id, BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE,
                    karu3_text(pages[k].status), karu3_text(pages[k].tab));
    }
    WinSendMsg(setup_notebook, BKM_SETDIMENSIONS, MPFROM2SHORT(75, 25), MPFROMSHORT(BKA_MAJORTAB));
    WinSendMsg(setup_notebook, BKM_SETDIMENSIONS, MPFROM2SHORT(75, 25), MPFROMSHORT(BKA_MINORTAB));
    WinSendMsg(setup_notebook, BKM_SETDIMENSIONS, MPFROM2SHORT(30, 23),
               MPFROMSHORT(BKA_PAGEBUTTON));
    // The working copy starts equal to the live colours, so saving without an edit writes back the
    // same values.
    for (int k = 0; k < 64; k++)
        setup_colours[k] = slice_colors[k];
    // Colouring comes before subclassing; in the other order these WinSetPresParam calls would
    // already pass through ColourFieldProc.
    set_colour_fields(0, setup_pages[SETUP_COLOUR_PAGE], ID_FIRST_SEGMENT, 64);
    subclass_colour_fields(setup_pages[SETUP_COLOUR_PAGE], ID_FIRST_SEGMENT, 64);
}

ULONG parse_number(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    uint64_t value = 0;
    // Digits stop counting once the value exceeds 32 bits, so the 64-bit product cannot overflow
    // however long the text is. "4294967296" is reached in full and then cut to 4294967295; a text
    // without digits gives 0.
    for (; *p >= '0' && *p <= '9'; p++)
        if (value <= 0xFFFFFFFFull) value = value * 10 + (uint64_t)(*p - '0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;  // more digits than a number holds
    // A negative number wraps round: "-1" becomes 0xFFFFFFFF, which PathPageProc shows as -1
    // again.
    return negative ? (ULONG)(0 - (ULONG)value) : (ULONG)value;
}

static USHORT checked(HWND page, ULONG id)
{
    return (USHORT)LONGFROMMR(WinSendDlgItemMsg(page, id, BM_QUERYCHECK, MPVOID, MPVOID));
}

void store_exclusions(const std::vector<std::string>& patterns)
{
    std::string packed = pack_patterns(patterns);
    {
        // The lock covers only the assignment, so no other thread waits for the profile write.
        // That write uses the text packed from the argument and needs no lock.
        std::lock_guard<std::mutex> hold(exclude_lock);
        Exclude_Patterns = patterns;
    }
    write_ini(app_global, "Exclude", packed.data(), (ULONG)packed.size());
}

void add_exclusion(const std::string& pattern)
{
    std::vector<std::string> patterns;
    {
        // The work is done on a copy, because store_exclusions takes exclude_lock itself and a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> hold(exclude_lock);
        patterns = Exclude_Patterns;
    }
    // The comparison is exact: patterns that differ only in case are two entries.
    if (std::find(patterns.begin(), patterns.end(), pattern) != patterns.end()) return;
    patterns.push_back(pattern);
    store_exclusions(patterns);
}

// The list's patterns and the cache switch, in memory and in the profile.
static void save_exclusions(HWND page)
{
    std::vector<std::string> patterns;
    HWND list = WinWindowFromID(page, ID_EXCLUDE_LIST);
    LONG count = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG i = 0; i < count; i++) {
        char text[kPatternMax];
        // If the query delivers nothing, the entry reads as an empty text and not as leftover
        // stack bytes.
        text[0] = 0;
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
        patterns.push_back(text);
    }
    store_exclusions(patterns);
    USHORT v = checked(page, ID_EXCLUDE_CACHES);
    Exclude_Caches = v;
    write_ini(app_global, "Exclude_Caches", &v, 2);
}

void save_setup(void)
{
    HWND start = setup_pages[SETUP_START_PAGE], path = setup_pages[SETUP_PATH_PAGE],
         drives = setup_pages[SETUP_DRIVES_PAGE], printer = setup_pages[SETUP_PRINTER_PAGE];
    // Each switch goes through a plain USHORT, which sets the atomic global and also supplies the
    // two bytes for the profile.
    USHORT v = checked(start, ID_AUTO_START);
    Auto_Start = v;
    write_ini(app_global, "Auto_Start", &v, 2);
    v = checked(start, ID_MOUSING_SCAN);
    Mousing_Scan_yes = v;
    write_ini(app_global, "Mousing_Scan_yes", &v, 2);
    v = checked(start, ID_SCAN_SAVE);
    Scan_Save = v;
    write_ini(app_global, "Scan_Save", &v, 2);
    v = checked(start, ID_START_LW_YES);
    Start_LW_yes = v;
    write_ini(app_global, "Start_LW_yes", &v, 2);
    // The box is kept in Read_Only_Box, though its profile key is "Read_Only"; the global
    // Read_Only is not changed here.
    v = checked(start, ID_READ_ONLY);
    Read_Only_Box = v;
    write_ini(app_global, "Read_Only", &v, 2);

    SHORT sel = (SHORT)SHORT1FROMMR(WinSendDlgItemMsg(start, ID_START_DRIVE, LM_QUERYSELECTION,
                                                      MPFROMSHORT(LIT_FIRST), MPVOID));
    // Without a selection both the global and the stored start drive stay as they were.
    if (sel != LIT_NONE) {
        char text[32] = {0};
        WinSendDlgItemMsg(start, ID_START_DRIVE, LM_QUERYITEMTEXT, MPFROM2SHORT(sel, sizeof text),
                          MPFROMP(text));
        char letter = text[0];
        Start_Drive = letter;
        write_ini(app_global, "Start_Drive", &letter, 1);
    }

    // Bit n stands for drive 'A' + n, from C (2) to Z (25). Excluding D and F gives 8 + 32 = 40;
    // the bits of A and B always end up 0.
    ULONG excluded = 0;
    for (int n = 2; n < 26; n++)
        if (checked(drives, ID_NO_DRIVE_BASE + n)) excluded |= 1u << n;
    No_Drive = excluded;
    write_ini(app_global, "No_Drive", &excluded, 4);

    char number[16] = {0};
    WinQueryDlgItemText(path, ID_MAX_PATH_LEN, sizeof number, number);
    ULONG max_len = parse_number(number);
    Max_Path_Len = max_len;
    write_ini(app_global, "Max_Path_Len", &max_len, 4);
    // Prozent is a WindowSettings field and is not among the "Global" values; only memory changes
    // here.
    WindowSettings.Prozent = checked(path, ID_PROZENT);

    // The legend's columns: the radio button that is set, one column when none is.
    USHORT columns = 1;
    // The three radio buttons need consecutive ids: ID_ONE_COLUMN + 2 stands for three columns.
    for (USHORT k = 1; k <= 3; k++)
        if (checked(path, ID_ONE_COLUMN + k - 1)) columns = k;
    Spalten = columns;
    write_ini(app_global, "Spalten", &columns, 2);

    char name[sizeof DruckerName];
    // The whole array is stored, not just the text, so the bytes behind the name are zeroed first.
    memset(name, 0, sizeof name);
    WinQueryDlgItemText(printer, ID_DRUCKER_NAME, sizeof name, name);
    memcpy(DruckerName, name, sizeof DruckerName);
    write_ini(app_global, "DruckerName", DruckerName, sizeof DruckerName);

    save_exclusions(setup_pages[SETUP_EXCLUDE_PAGE]);

    // Only here do edited colours reach the live palette; Cancel never gets this far. The profile
    // is not written for them at this point.
    for (int k = 0; k < 64; k++)
        slice_colors[k] = setup_colours[k];
}

MRESULT SetupDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Looked up before the switch, because open_notebook already needs it during WM_INITDLG.
    setup_notebook = WinWindowFromID(hwnd, ID_SETUP_NOTEBOOK);
    switch (msg) {
        case WM_INITDLG:
            open_notebook(hwnd);
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK:
                    save_setup();
                    WinDismissDlg(hwnd, 1);
                    return MRFROMLONG(0);
                case DID_CANCEL:
                    WinDismissDlg(hwnd, 0);  // the working colours are dropped
                    return MRFROMLONG(0);
            }
            // Other commands end here, since WinDefDlgProc would dismiss the dialog on a
            // WM_COMMAND.
            return MRFROMLONG(0);
        // Closing the window saves just as OK does but ends with 0, the same result as Cancel, so
        // the result does not tell whether settings were saved.
        case WM_CLOSE:
            save_setup();
            WinDismissDlg(hwnd, 0);
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
