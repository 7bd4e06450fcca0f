// main: start-up, the message loop and the shutdown of KARU3.
#include "shell/karu3.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/win.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/import.h"
#include "scan/saved.h"
#include "scan/scan.h"
#include "settings/globalset.h"
#include "settings/profile.h"
#include "shell/globals.h"
#include "shell/gnuopts.h"
#include "shell/longopts.h"
#include "shell/names.h"
#include "shell/semaphor.h"
#include "shell/startup.h"
#include "shell/threads.h"
#include "shell/trace.h"
#include "window/fatal.h"
#include "window/winpos.h"
#include "window/winproc.h"

static HMQ hmq_main;
static int start_failed;  // a window-system call failed after the window existed

static void load_strings(void)
{
    WinLoadString(hab_main, NULLHANDLE, IDS_NOT_READY, 256, str_not_ready);
    WinLoadString(hab_main, NULLHANDLE, IDS_NO_DATA, 256, str_no_data);
    WinLoadString(hab_main, NULLHANDLE, IDS_NO_MORE, 256, str_no_more);
    WinLoadString(hab_main, NULLHANDLE, IDS_AGAIN, 256, str_again);
}

// The end of a start-up that cannot go on: the trace line, the beep, exit code 1.
static int give_up(const char* text)
{
    trace("main", "karu3", __LINE__, text);
    DosBeep(440, 300);
    log_old();
    close_ini();
    return 1;
}

// A window-system call failed before the window exists: nothing to show, the run ends.
static int window_failure(const char* call)
{
    tracef("main", "karu3", __LINE__, "--- %s failed ---\n", call);
    fatal_error(hwnd_frame, hwnd_client);
    std::fprintf(stderr, karu3_text(IDS_ERR_FAILED), version_text, call);
    log_old();
    close_ini();
    return 1;
}

// All four values 0 is what a profile that could not be opened leaves; a left edge of 0 alone
// is a window at the screen's edge, and it comes back there. A profile without the keys gives
// their defaults.
static bool position_stored(void)
{
    return WindowSettings.Pos_Left || WindowSettings.Pos_Bottom || WindowSettings.Pos_Lenght ||
           WindowSettings.Pos_Height;
}

static HWND create_main_window(void)
{
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                  FCF_MAXBUTTON | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE | FCF_AUTOICON;
    if (!WinRegisterClass(hab_main, "MyWindow", MyWindowProc, CS_SIZEREDRAW, 0)) return 0;
    return WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "MyWindow", "nix", 0, NULLHANDLE,
                              ID_MAINWINDOW, &hwnd_client);
}

// --import: the export read before the window exists, shown as a drive of its own; bad
// input ends the run with one line. Returns 0 or 1.
static int import_start_drive(void)
{
    char letter = free_drive_letter();
    const char* file = long_options.import_file.c_str();
    if (!letter) {
        std::fprintf(stderr, karu3_text(IDS_ERR_NO_LETTER), file);
        return 1;
    }
    std::string drive{letter, ':'};
    std::string error;
    DirNode* root = import_export(file, drive.c_str(), &error);
    if (!root) {
        std::fprintf(stderr, "karu3: %s\n", error.c_str());
        return 1;
    }
    imported_drive.drive = drive;
    imported_drive.tree = std::make_shared<DirTree>(root, true);
    set_path(Pfad_Messen, drive);
    set_path(Pfad_Anzeige, drive);
    return 0;
}

// The last saved scan of the start drive, shown at once until the first scan of the run.
static void show_last_scan(void)
{
    int64_t time = 0;
    DirNode* root = load_last_scan(copy_path(Pfad_Messen).c_str(), &time);
    if (!root) return;
    tree_root.store(std::make_shared<DirTree>(root, true));
    shown_scan_time = time;
}

int karu3_start(int argc, char** argv)
{
    set_defaults();
    take_start_time();
    query_current_dir();
    derive_file_names(nullptr);
    read_command_line(argc, argv);
    if (!start_state.path_error.empty()) {
        std::fprintf(stderr, "%s: %s\n", version_text, start_state.path_error.c_str());
        // A batch run must not report another folder than the one it was asked for.
        if (auto_print) return 1;
    }
    // Without a display only a batch run can go on; the window system then draws offscreen.
    WinSetApplicationName("karu3");
    WinSetNoWait(auto_print ? TRUE : FALSE);
    hab_main = WinInitialize(0);
    if (!hab_main && WinGetLastError(0) == PMERR_NO_DISPLAY) {
        std::fprintf(stderr, karu3_text(IDS_ERR_NO_DISPLAY), version_text);
        return 1;
    }
    log_open();
    trace_start(argv[0]);
    if (!hab_main) return window_failure("WinInitialize");
    if (!register_resources()) return window_failure("WinSetResources");
    load_strings();
    load_window_settings(&WindowSettings, ini_path);
    load_global_settings();
    choose_start_drive();
    shown_scan_time = 0;
    if (!long_options.import_file.empty()) {
        if (import_start_drive()) {
            log_old();
            close_ini();
            return 1;
        }
    } else if (!auto_print) {
        show_last_scan();
    }

    if (init_semaphore() != NO_ERROR)
        return give_up("--- Programm Terminated coz Semaphore not created ---\n");

    hmq_main = WinCreateMsgQueue(hab_main, 0);
    if (!hmq_main) return window_failure("WinCreateMsgQueue");
    hwnd_frame = create_main_window();
    if (!hwnd_frame) return window_failure("WinCreateStdWindow");

    thread_args.hwnd_client = hwnd_client;
    thread_args.hwnd_frame = hwnd_frame;
    thread_args.measure_path = &Pfad_Messen;
    thread_args.display_path = &Pfad_Anzeige;
    tracef("main", "karu3", __LINE__, "Pfad_Messen=[%s]\n",
           escaped_name(copy_path(Pfad_Messen)).c_str());
    tracef("main", "karu3", __LINE__, "Pfad_Anzeige=[%s]\n",
           escaped_name(copy_path(Pfad_Anzeige)).c_str());

    if (init_thread(&thread_args) != 0) {
        stop_workers();
        return give_up("--- Programm Terminated by Thread ---\n");
    }

    if (!position_stored()) {
        WindowSettings.Pos_Left = 10;
        WindowSettings.Pos_Bottom = 10;
        WindowSettings.Pos_Lenght = 300;
        WindowSettings.Pos_Height = 200;
    }
    if (!WinSetWindowPos(hwnd_frame, HWND_TOP, WindowSettings.Pos_Left, WindowSettings.Pos_Bottom,
                         WindowSettings.Pos_Lenght, WindowSettings.Pos_Height,
                         SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE)) {
        // The window exists: the box shows, and the loop ends at the WM_QUIT it posts.
        start_failed = 1;
        fatal_error(hwnd_frame, hwnd_client);
    }
    return 0;
}

void karu3_loop(void)
{
    QMSG qmsg;
    while (WinGetMsg(hab_main, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(hab_main, &qmsg);
}

int karu3_end(void)
{
    // After a batch report the threads still run; nothing may draw into a window that goes.
    stop_workers();
    wait_for_save();
    WinDestroyWindow(hwnd_frame);
    WinDestroyMsgQueue(hmq_main);
    WinTerminate(hab_main);
    save_window_settings(&WindowSettings, ini_path);
    trace("main", "karu3", __LINE__, "KARU3 normal end\n");
    log_old();
    close_ini();
    int rc = 0;
    if (start_failed)
        rc = 1;
    else if (auto_print)
        rc = batch_result == 1 ? 0 : 1;
    // A scan stuck in the kernel still uses the tree and the globals; the process ends without
    // taking them down under it.
    if (messen_scanning) {
        std::fflush(nullptr);
        std::quick_exit(rc);
    }
    return rc;
}

#ifndef KARU3_NO_MAIN
int main(int argc, char** argv)
{
    int rc;
    if (gnu_options(GNU_KARU3, argc, argv, &rc)) return rc;
    if (take_long_options(&argc, argv)) return 1;
    if (!long_options.export_file.empty() || long_options.diff) {
        rc = long_options.diff ? run_diff(argc, argv) : run_export(argc, argv, gnu_version());
        std::fflush(nullptr);
        std::quick_exit(rc);
    }
    rc = karu3_start(argc, argv);
    if (rc != 0) return rc;
    karu3_loop();
    rc = karu3_end();
    // The drawing threads were told to stop, not waited for: one that is still ending would
    // meet Qt's globals and ours while exit destroys them.
    std::fflush(nullptr);
    std::quick_exit(rc);
}
#endif
