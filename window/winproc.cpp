// MyWindowProc: the main window's commands, mouse navigation, colour tracking and close.
#include "window/winproc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/gpi.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/compare.h"
#include "scan/import.h"
#include "scan/scan.h"
#include "settings/comparedlg.h"
#include "settings/drivedlg.h"
#include "settings/drives.h"
#include "settings/largest.h"
#include "settings/listbox.h"
#include "settings/profile.h"
#include "settings/setup.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/trace.h"
#include "window/actions.h"
#include "window/report.h"
#include "window/navigate.h"
#include "window/titlebar.h"
#include "window/winhelp.h"
#include "window/winpos.h"

// Runs the main window from its messages, all of them on the window thread. Creation loads the
// pointers, slice colours and drive items; after that, commands and clicks change the shown or
// scanned path and either post a semaphore for a worker thread or ask for a redraw. Painting draws
// nothing here: a message reports a finished drawing, and only then are the title and menu brought
// up to date. Closing stores the frame's place and the colours in order, stops the workers and
// posts the quit message. A batch run takes a shorter way out: its report command sets the exit
// result and posts the quit message directly.
HPOINTER ptr_normal;
HPOINTER ptr_wait;
HPOINTER ptr_root;
HPOINTER ptr_up;
HPOINTER ptr_current;
int batch_result = -1;
int workers_stopped;

// The source lines that the trace lines of this procedure carry.
enum {
    // These are fixed numbers, so a trace line keeps its number when the code around it moves; the
    // calls in the batch run pass __LINE__ instead.
    LINE_NO_SUBCLASS = 157,
    LINE_SUBCLASS = 162,
    LINE_SLICE_LOAD_ERROR = 184,
    LINE_SLICE_LOAD_OK = 188,
    LINE_ID_FILE = 241,
    LINE_ID_PATHLIST = 252,
    LINE_FOREGROUND = 479,
    LINE_BACKGROUND = 489,
    LINE_POINTER_FREE = 583,
    LINE_SWP = 592,
    LINE_XRESTORE = 607,
    LINE_YRESTORE = 613,
    LINE_CXRESTORE = 619,
    LINE_CYRESTORE = 625,
    LINE_SLICE_SAVE_ERROR = 632,
    LINE_SLICE_SAVE_OK = 636,
    LINE_SUBCLASS_BACK = 639,
    LINE_KILL = 646,
    LINE_KILL_OK = 650,
};

#define SLICE_COLORS_SAVED 48  // of the 64, the ones the profile keeps
#define TID_REPORT_POINTER 1   // ends the wait pointer's second after a report

// Window thread: the wait pointer's second after a report is running; the pointer stays.
static bool report_pointer_held;

static void trace_line(int line, const char* text)
{
    trace("MyWindowProc", "winproc", line, text);
}

// All three requests go out before the wait starts. The wait polls messen_scanning in at most 30
// sleeps of 10 ms, so it ends after about 300 ms whether or not the flag has cleared. The other
// two threads are not waited for.
void stop_threads(void)
{
    DosKillThread(thread_args.tid_torte);
    DosKillThread(thread_args.tid_messen);
    DosKillThread(thread_args.tid_pfad_gefunden);
    // A scan sees the stop at its next directory entry; one stuck in the kernel is left behind.
    for (int waited = 0; messen_scanning && waited < 300; waited += 10)
        DosSleep(10);
}

void stop_workers(void)
{
    if (workers_stopped) return;
    // Set before the threads are asked to stop, so a second call returns at once instead of
    // repeating the requests and the wait.
    workers_stopped = 1;
    stop_threads();
}

// Runs while the window is being created. The default slice colours must be in place before the
// stored ones are read over them, and ptr_normal is taken before any other pointer is set.
static void on_create(HWND hwnd)
{
    HWND frame = WinQueryWindow(hwnd, QW_PARENT);
    HWND titlebar = WinWindowFromID(frame, FID_TITLEBAR);

    ptr_normal = WinQueryPointer(HWND_DESKTOP);
    ptr_wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    ptr_root = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_PTR_ROOT);
    ptr_up = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_PTR_UP);
    ptr_current = ptr_normal;
    fit_removal_items(WinWindowFromID(frame, FID_MENU));

    if (titlebar) {
        restore_presparams(titlebar, "DlgMain");
        // The old procedure is kept before it is replaced, because on_close puts it back. When it
        // cannot be read, the title bar stays as it is and on_close has nothing to undo.
        old_titlebar_proc = (PFNWP)WinQueryWindowPtr(titlebar, QWP_PFNWP);
        if (!old_titlebar_proc) {
            trace_line(LINE_NO_SUBCLASS, "geht nicht 1.1 ");
        } else {
            WinSetWindowPtr(titlebar, QWP_PFNWP, (PVOID)TitleBarProc);
            trace_line(LINE_SUBCLASS, "Subclass geht 1.1 ");
        }
    }

    HPS ps = WinGetPS(hwnd);
    // Slice k takes colour index k + 1, so slice 0 gets index 1 and slice 13 gets index 14. Index
    // 0, the background colour, is left out, as a slice in it could not be seen.
    for (LONG k = 0; k < 14; ++k)
        slice_colors[k] = (ULONG)GpiQueryRGBColor(ps, 0, k + 1);
    for (int k = 14; k < 64; ++k)
        slice_colors[k] = slice_colors[14].load();
    // The length counts the ending zero as well. With no font name in the settings the window
    // keeps the font it has.
    if (WindowSettings.Font_Name[0])
        WinSetPresParam(hwnd, PP_FONTNAMESIZE, (ULONG)std::strlen(WindowSettings.Font_Name) + 1,
                        WindowSettings.Font_Name);
    WinReleasePS(ps);

    // A shorter value replaces only the colours it holds; the rest keep their defaults.
    ULONG stored[SLICE_COLORS_SAVED];
    for (int k = 0; k < SLICE_COLORS_SAVED; ++k)
        stored[k] = slice_colors[k];
    if (load_ini("Slice", "Color", stored, sizeof stored) != 0) {
        trace_line(LINE_SLICE_LOAD_ERROR, "ERROR: Load ini Slice");
    } else {
        // Only the first 48 colours are taken from the profile; slices 48 to 63 keep the values
        // set above.
        for (int k = 0; k < SLICE_COLORS_SAVED; ++k)
            slice_colors[k] = stored[k];
        trace_line(LINE_SLICE_LOAD_OK, "OK: Load ini Slice");
    }

    // The threads do not run yet: the scan waits in the semaphore until messen waits on it.
    if (Auto_Start || auto_print) DosPostEventSem(sem_messen);
    add_drive_items(hwnd, drive_table);
}

// The begin and end calls mark the damaged area as painted; without them the system would go on
// sending WM_PAINT. The chart itself is only requested here, and WM_USER arrives once it has been
// drawn.
static void on_paint(HWND hwnd)
{
    HPS ps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    request_redraw();
    WinEndPaint(ps);
}

// In a batch run: did the scan of Pfad_Messen measure anything?
static bool scan_found_something(void)
{
    std::string drive = copy_path(Pfad_Messen);
    // The system numbers drives from 1 for A, so "C:" gives 3. An empty path gives 0, and a
    // lower-case "c:" gives 35; both fall outside 1 to 26 and count as nothing found.
    ULONG disk = drive.empty() ? 0 : (ULONG)(drive[0] - 'A' + 1);
    FSALLOCATE fsa;
    // An imported drive has no file system to ask; its tree is what was read.
    bool imported = imported_drive.tree && drive == imported_drive.drive;
    if (!imported &&
        (disk < 1 || disk > 26 || DosQueryFSInfo(disk, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR))
        return false;
    DirView view;
    // A drive that answers is not enough: the shown directory must also yield at least one entry
    // to draw.
    return view_Ausgabedaten(copy_path(Pfad_Anzeige).c_str(), &view) > 0;
}

static void restore_pointer(void)
{
    // The hold is dropped together with the pointer change; otherwise the next mouse move would
    // bring the wait pointer back.
    report_pointer_held = false;
    ptr_current = ptr_normal;
    WinSetPointer(HWND_DESKTOP, ptr_current);
}

static void on_timer(HWND hwnd, MPARAM mp1)
{
    if (SHORT1FROMMP(mp1) != TID_REPORT_POINTER) return;
    // A window timer repeats until it is stopped, so the first tick ends it.
    WinStopTimer(hab_main, hwnd, TID_REPORT_POINTER);
    restore_pointer();
}

// A batch run ends here, with a report only when the scan measured something: a run that
// measured nothing appends nothing. The exit code says whether a report was written.
static void end_batch_run(HWND hwnd)
{
    bool found = scan_found_something();
    LONG written = found ? write_report(hwnd) : 0;
    if (found && !written)
        tracef("MyWindowProc", "winproc", __LINE__, "Print/Write: Open Error [%s] %s\n",
               escaped_name(DruckerName).c_str(), DosQueryLastReason());
    if (!found) {
        std::string shown = escaped_name(copy_path(Pfad_Anzeige));
        tracef("MyWindowProc", "winproc", __LINE__, "%s: %s [%s]\n", version_text, str_no_data,
               shown.c_str());
        std::fprintf(stderr, "%s: %s (%s)\n", version_text, str_no_data, shown.c_str());
    }
    // The result is 0 both when nothing was measured and when the report could not be written;
    // only a written report gives 1.
    batch_result = written ? 1 : 0;
    // WM_QUIT is posted without going through WM_CLOSE, so on_close does not run on this path: the
    // frame's place and the slice colours are not stored and the workers are not stopped here.
    WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
}

static void on_report(HWND hwnd)
{
    WinSetPointer(HWND_DESKTOP, ptr_wait);
    if (auto_print) {
        end_batch_run(hwnd);
        return;
    }
    write_report(hwnd);
    // The wait pointer stays a second longer; the window goes on answering meanwhile.
    report_pointer_held = WinStartTimer(hab_main, hwnd, TID_REPORT_POINTER, 1000) != 0;
    // Without a timer no tick would ever take the wait pointer away, so it is restored at once.
    if (!report_pointer_held) restore_pointer();
}

static void on_drive_item(USHORT id)
{
    // The offset counts from A, so ID_DRIVE_FIRST + 2 becomes "C:".
    char drive[3] = {(char)('A' + (id - ID_DRIVE_FIRST)), ':', 0};
    // Read before set_path overwrites it, because note_directory_change needs the directory that
    // is being left.
    std::string was = copy_path(Pfad_Anzeige);
    set_path(Pfad_Anzeige, drive);
    note_directory_change(was);
    set_path(Pfad_Messen, drive);
    // The old figures belong to the previous drive and would otherwise stand beside the new path
    // in the title.
    title_bytes = 0;
    title_files = 0;
    // This posts sem_messen and so starts the scan; both paths must be set by then, or the old
    // drive would be measured.
    show_status(karu3_text(IDS_STATUS_SCANNING_DIRECT), sem_messen);
}

// The keys and menu items of the chart and its history.
static bool on_view_command(USHORT id)
{
    // The lambdas capture nothing, so they convert to plain function pointers; they give
    // move_selection its step of 1 or -1.
    static const struct {
        USHORT id;
        void (*run)(void);
    } table[] = {
        {ID_BACK, go_back},
        {ID_FORWARD, go_forward},
        {ID_PARENT, show_parent},
        {ID_ROOT, show_root},
        {ID_NEXT, [] { move_selection(1); }},
        {ID_PREVIOUS, [] { move_selection(-1); }},
        {ID_OPEN, open_selected},
    };
    for (const auto& c : table)
        if (c.id == id) {
            // The keys lead from the types view back to the directory's chart.
            Typen_Ansicht = 0;
            c.run();
            return true;
        }
    return false;
}

// The chart keys are tried first, then the entry commands, then the switch; whichever takes the
// command ends the search.
static MRESULT on_command(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    USHORT id = SHORT1FROMMP(mp1);
    if (on_view_command(id)) return 0;
    if (on_entry_command(hwnd, id)) return 0;
    // Read before a dialog opens, since the dialog may leave a different shown path behind. Below,
    // a dialog result of 1 means the choice was accepted; other results change nothing, except
    // after the setup notebook.
    std::string was = copy_path(Pfad_Anzeige);
    switch (id) {
        case ID_FILE:
            trace_line(LINE_ID_FILE, "ID_FILE\n");
            if (WinDlgBox(HWND_DESKTOP, hwnd, DriveDlgProc, NULLHANDLE, DLG_DRIVE, nullptr) == 1) {
                note_directory_change(was);
                show_status(karu3_text(IDS_STATUS_SCANNING), sem_messen);
            }
            return 0;
        case ID_PATHLIST:
            trace_line(LINE_ID_PATHLIST, "ID_PATHLIST\n");
            if (WinDlgBox(HWND_DESKTOP, hwnd, PeltoDlgProc, NULLHANDLE, DLG_PATHLIST, nullptr) ==
                1) {
                note_directory_change(was);
                request_redraw();
                // This posts sem_torte and not sem_messen: another path within the measured data
                // needs a new drawing, not a new scan.
                show_status(karu3_text(IDS_STATUS_NEW_PATH), sem_torte);
            }
            return 0;
        case ID_LARGEST:
            if (WinDlgBox(HWND_DESKTOP, hwnd, LargestDlgProc, NULLHANDLE, DLG_LARGEST, nullptr) ==
                1) {
                note_directory_change(was);
                request_redraw();
            }
            return 0;
        case ID_TYPES:
            if (WinDlgBox(HWND_DESKTOP, hwnd, TypesDlgProc, NULLHANDLE, DLG_TYPES, nullptr) == 1) {
                Typen_Ansicht = 1;
                request_redraw();
            }
            return 0;
        case ID_COMPARE:
            if (WinDlgBox(HWND_DESKTOP, hwnd, CompareDlgProc, NULLHANDLE, DLG_COMPARE, nullptr) ==
                1) {
                request_redraw();
                set_title();
            }
            return 0;
        case ID_GROWTH:
            // Growth needs something to grow from.
            show_growth = baseline_time.load() && !show_growth.load();
            request_redraw();
            return 0;
        case ID_SETUP:
            // Whatever the notebook returns, the chart and the drive items follow the settings.
            WinDlgBox(HWND_DESKTOP, hwnd, SetupDlgProc, NULLHANDLE, DLG_SETUP, nullptr);
            fit_removal_items(WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_MENU));
            request_redraw();
            // The old items go before the new ones are added, so that no drive appears in the menu
            // bar twice.
            remove_drive_items(hwnd, drive_table);
            add_drive_items(hwnd, drive_table);
            return 0;
        case ID_INFO_PRODUCT:
            WinDlgBox(HWND_DESKTOP, hwnd, WinDefDlgProc, NULLHANDLE, DLG_INFO_PRODUCT, nullptr);
            return 0;
        case ID_INFO_AUTHOR:
            WinDlgBox(HWND_DESKTOP, hwnd, WinDefDlgProc, NULLHANDLE, DLG_INFO_AUTHOR, nullptr);
            return 0;
        case ID_INFO_MORE:
            WinDlgBox(HWND_DESKTOP, hwnd, WinDefDlgProc, NULLHANDLE, DLG_INFO_MORE, nullptr);
            return 0;
        case ID_END:
            // Posted rather than called, so that this command has returned before closing begins.
            WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
            return 0;
        case ID_SCAN:
            DosPostEventSem(sem_messen);
            return 0;
        case ID_PRINT:
            on_report(hwnd);
            return 0;
        default:
            // The drive items form a range of ids and are tested here instead of having a case
            // each; ids outside it go to the default procedure.
            if (id >= ID_DRIVE_FIRST && id <= ID_DRIVE_LAST) {
                on_drive_item(id);
                return 0;
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

static void on_mouse_move(HWND hwnd, MPARAM mp1)
{
    switch (pointer_zone(hwnd, mp1)) {
        case 1:
            ptr_current = ptr_root;
            break;
        case 2:
            ptr_current = ptr_up;
            break;
        default:
            ptr_current = ptr_normal;
            break;
    }
    // While the wait pointer is held, the zone is still recorded but not shown. The pointer has to
    // be set on each move, because this message does not reach the default procedure.
    WinSetPointer(HWND_DESKTOP, report_pointer_held ? ptr_wait : ptr_current);
    track_pointer(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
}

static void on_left_click(HWND hwnd, MPARAM mp1)
{
    HPS ps = WinGetPS(hwnd);
    LONG x = SHORT1FROMMP(mp1);
    LONG y = SHORT2FROMMP(mp1);
    // The path comes from the drawing whose slice or legend line was hit, so the click opens
    // what was shown even when a scan has replaced the tree since.
    std::string path;
    // The exchange reads and clears the flag in one step, so the click that leaves the types view
    // does nothing else.
    if (Typen_Ansicht.exchange(0) != 0) {
        // A click on the types view shows the directory again; a type has no directory.
        request_redraw();
    } else if (entry_at(ps, x, y, &path)) {
        // An entry without a path uses up the click; it does not fall through to the root or
        // parent action of the half it lies in.
        if (!path.empty()) show_directory(path);
    } else if (in_right_half(x)) {
        show_parent();
    } else {
        show_root();
    }
    WinReleasePS(ps);
}

static void on_right_click(HWND hwnd, MPARAM mp1)
{
    // With this setting on, a right click starts a scan and no menu is shown.
    if (Mousing_Scan_yes) {
        DosPostEventSem(sem_messen);
        set_title();
        return;
    }
    // On a slice or legend line the entry's own menu, elsewhere the window's.
    HPS ps = WinGetPS(hwnd);
    std::string path;
    // The types view is tested first, so entry_at is not asked there. An entry without a path gets
    // the window's menu.
    bool on_entry = !Typen_Ansicht && entry_at(ps, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), &path) &&
                    !path.empty();
    WinReleasePS(ps);
    if (on_entry)
        show_entry_menu(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), path);
    else
        show_popup_menu(hwnd, mp1);
    set_title();
}

static void on_presparam_changed(HWND hwnd)
{
    HPS ps = WinGetPS(hwnd);
    static const ULONG asked[] = {PP_BACKGROUNDCOLOR, PP_FOREGROUNDCOLOR, PP_FONTNAMESIZE};
    // Four bytes hold a colour. For the font only its presence matters here; the name is read in
    // full further down.
    ULONG found = 0, value = 0;
    // The first parameter found in the order background, foreground, font is the one handled, one
    // for each message. Inherited values are left out, so only those set on this window count.
    for (ULONG id : asked) {
        if (WinQueryPresParam(hwnd, id, 0, &found, sizeof value, &value, QPF_NOINHERIT)) break;
        found = 0;
    }
    if (!found) {
        WinReleasePS(ps);
        return;
    }
    WinInvalidateRect(hwnd, nullptr, TRUE);
    switch (found) {
        case PP_FOREGROUNDCOLOR:
            trace_line(LINE_FOREGROUND, "Vordergrund\n");
            WindowSettings.Bar_Col = value;
            WindowSettings.Bar_Index1 = GpiQueryColorIndex(ps, 0, (LONG)value);
            break;
        case PP_BACKGROUNDCOLOR:
            trace_line(LINE_BACKGROUND, "Hintergrund vom Fenster\n");
            WindowSettings.Col_Background = value;
            break;
        case PP_FONTNAMESIZE: {
            // Room for 36 characters and the ending zero, matching the limit in the format below.
            char font[37] = {0};
            ULONG id = 0;
            if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &id, sizeof font, font, 0))
                std::snprintf(WindowSettings.Font_Name, sizeof WindowSettings.Font_Name, "%.36s",
                              font);
            else
                std::snprintf(WindowSettings.Font_Name, sizeof WindowSettings.Font_Name, "%s",
                              "Undefined Font");
            // A new font is written to the profile at once with the whole record; the two colour
            // cases change only the values in memory.
            save_window_settings(&WindowSettings, ini_path);
            break;
        }
    }
    // The background is looked for first, so one left on the window would be found again at the
    // next change and hide a new foreground colour. Its value is already in Col_Background.
    WinRemovePresParam(hwnd, PP_BACKGROUNDCOLOR);
    WinInvalidateRegion(hwnd, NULLHANDLE, FALSE);
    WinReleasePS(ps);
}

// The frame's place for the settings: its restore rectangle while minimised or maximised.
static void note_frame_position(void)
{
    SWP swp;
    WinQueryWindowPos(hwnd_frame, &swp);
    bool iconic = (swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) != 0;
    tracef("MyWindowProc", "winproc", LINE_SWP, "Test SWP=%X\n", iconic ? 1u : 0u);
    // Only a frame in its normal state has a position worth keeping; the place of a minimised or
    // maximised one would be the wrong size at the next start.
    if (!iconic) {
        WindowSettings.Pos_Left = swp.x;
        WindowSettings.Pos_Bottom = swp.y;
        WindowSettings.Pos_Lenght = swp.cx;
        WindowSettings.Pos_Height = swp.cy;
        return;
    }
    // The restore words are read with their sign: a frame left of or below the screen's
    // origin must not come back thousands of pixels away.
    struct {
        LONG index;
        std::atomic<LONG>* field;
        int line;
        const char* format;
    } words[] = {
        {QWS_XRESTORE, &WindowSettings.Pos_Left, LINE_XRESTORE, "Test QWS_XRESTORE=%d\n"},
        {QWS_YRESTORE, &WindowSettings.Pos_Bottom, LINE_YRESTORE, "Test QWS_YRESTORE=%d\n"},
        {QWS_CXRESTORE, &WindowSettings.Pos_Lenght, LINE_CXRESTORE, "Test QWS_CXRESTORE=%d\n"},
        {QWS_CYRESTORE, &WindowSettings.Pos_Height, LINE_CYRESTORE, "Test QWS_CYRESTORE=%d\n"},
    };
    // Read as an unsigned 16-bit word, a left edge of -20 would be stored as 65516.
    for (auto& w : words) {
        *w.field = WinQueryWindowLong(hwnd_frame, w.index);
        std::snprintf(trace_text, sizeof trace_text, w.format, (int)w.field->load());
        trace("MyWindowProc", "winproc", w.line, trace_text);
    }
}

static void on_close(HWND hwnd)
{
    trace_line(LINE_POINTER_FREE, "Mousepointer FREE\n");
    // The normal pointer is shown before the other two are freed, because one of them may be on
    // the screen at this moment.
    WinSetPointer(HWND_DESKTOP, ptr_normal);
    WinStopTimer(hab_main, hwnd, TID_REPORT_POINTER);
    if (ptr_root) WinFreeFileIcon(ptr_root);
    if (ptr_up) WinFreeFileIcon(ptr_up);
    // Cleared so that a second WM_CLOSE does not free them again.
    ptr_root = ptr_up = NULLHANDLE;

    // This only fills WindowSettings; nothing in this function writes that record to the profile.
    note_frame_position();

    ULONG stored[SLICE_COLORS_SAVED];
    for (int k = 0; k < SLICE_COLORS_SAVED; ++k)
        stored[k] = slice_colors[k];
    if (write_ini("Slice", "Color", stored, sizeof stored) != 0)
        trace_line(LINE_SLICE_SAVE_ERROR, "ERROR: Save ini Slice");
    else
        trace_line(LINE_SLICE_SAVE_OK, "OK: Save ini Slice");

    trace_line(LINE_SUBCLASS_BACK, "WM_CLOSE main  subclass-retour");
    if (old_titlebar_proc)
        WinSubclassWindow(WinWindowFromID(hwnd_frame, FID_TITLEBAR), old_titlebar_proc);

    trace_line(LINE_KILL, "Kill Threads ...\n");
    // The workers are asked to stop before the quit message is posted, and the wait inside is
    // bounded, so a stuck scan cannot hold up closing.
    stop_workers();
    trace_line(LINE_KILL_OK, "Kill Threads ok\n");
    WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
}

MRESULT MyWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_CREATE:
            on_create(hwnd);
            return 0;
        case WM_PAINT:
            on_paint(hwnd);
            return 0;
        case WM_ERASEBACKGROUND:
            // TRUE asks the system to clear the client area, which this procedure does not do
            // itself.
            return MRFROMLONG(TRUE);
        case WM_COMMAND:
            return on_command(hwnd, msg, mp1, mp2);
        case WM_MOUSEMOVE:
            on_mouse_move(hwnd, mp1);
            return 0;
        case WM_BUTTON1CLICK:
            on_left_click(hwnd, mp1);
            return 0;
        case WM_BUTTON2CLICK:
            on_right_click(hwnd, mp1);
            return 0;
        case WM_PRESPARAMCHANGED:
            on_presparam_changed(hwnd);
            return 0;
        case WM_CLOSE:
            on_close(hwnd);
            return 0;
        case WM_USER:
            // The drawing is taken over first, since the menu and the title that follow describe
            // what is now shown.
            chart_drawn();
            fit_entry_menu_to_view(WinQueryWindow(hwnd, QW_PARENT));
            set_title();
            return 0;
        case WM_FILE_COMMAND:
            // The message carries only a pointer, so the sender must keep the command alive until
            // the answer is back; the result of the operation is that answer.
            return MRFROMLONG(on_file_command(*(const FileCommand*)PVOIDFROMMP(mp1)));
        case WM_TIMER:
            on_timer(hwnd, mp1);
            return 0;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}
