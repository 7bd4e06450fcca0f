// The globals that more than one thread touches, each with its writer, readers and guard.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base.h"

// ---- Settings (application "Global"); written: main and the settings dialogs on the window
// thread; read: window thread, Max_Path_Len also torte. Single values, so atomics.
extern std::atomic<USHORT> Auto_Start;        // 1: scan as soon as the main window exists
extern std::atomic<USHORT> Start_LW_yes;      // 1: start on Start_Drive
extern std::atomic<USHORT> Mousing_Scan_yes;  // 1: the right button scans
extern std::atomic<char> Start_Drive;         // 'C'..'Z'
extern std::atomic<ULONG> Max_Path_Len;       // longest legend name, 0..4 = no limit
extern std::atomic<ULONG> No_Drive;           // bit n: drive 'A'+n is not queried
extern std::atomic<USHORT> Spalten;           // columns of the chart's legend, 1..3
extern std::atomic<USHORT> Scan_Save;         // 1: each completed scan is saved
extern std::atomic<USHORT> Read_Only;         // 1: --read-only, for this run; never stored
extern std::atomic<USHORT> Read_Only_Box;     // 1: the start page's box, stored as "Read_Only"
extern char DruckerName[64];                  // report target; window thread only
extern std::atomic<int> auto_print;           // -E; written by main before the threads start
extern std::atomic<int> trace_on;             // -L; written by main before the threads start

// ---- What a scan leaves out. Exclude_Patterns: the stored patterns ("Global" "Exclude");
// written: main at start-up and the setup notebook; read: messen at the start of a scan;
// guard: exclude_lock. Exclude_Run: the command line's, added for this run; written: main
// before the threads start. Exclude_Caches: 1 = directories with a valid CACHEDIR.TAG.
extern std::mutex exclude_lock;
extern std::vector<std::string> Exclude_Patterns;
extern std::vector<std::string> Exclude_Run;
extern std::atomic<USHORT> Exclude_Caches;      // stored ("Global" "Exclude_Caches")
extern std::atomic<USHORT> Exclude_Caches_Run;  // --exclude-caches
// Left out of the tree last published; written: messen (and an exclusion from the view);
// read: set_title.
extern std::atomic<uint64_t> left_out_dirs;
extern std::atomic<uint64_t> left_out_files;

// --largest=N: the batch report is followed by the N largest files; written: main before the
// threads start; read: the report writer.
extern std::atomic<ULONG> Largest_Listed;

// ---- File names, made absolute at start-up; written: main before the threads start.
extern std::string ini_path;
extern std::string log_path;

// ---- Navigation. written: window thread; read: messen (Pfad_Messen), torte, report,
// dialogs (Pfad_Anzeige); guard: path_lock. Use copy_path and set_path.
extern std::mutex path_lock;
extern std::string Pfad_Messen;   // the drive that is measured, "C:"
extern std::string Pfad_Anzeige;  // the directory that is shown, "C:\usr\share"
std::string copy_path(const std::string& path);
void set_path(std::string& path, const std::string& value);

// ---- The chart's selection, the entry under the pointer and the history of shown
// directories; written and read: window thread only (window/navigate.cpp). The drawing sees
// them through chart_marks.
extern std::string selected_entry;  // full path of the selected entry, "" until a chart shows
extern LONG selected_at;            // where it was last seen in the legend order, -1 unknown
extern std::string hover_entry;     // full path of the entry under the pointer, "" none
extern std::vector<std::string> history_back;     // shown before, the most recent last
extern std::vector<std::string> history_forward;  // left by going back, the next one last

// ---- What the next drawing marks: a copy of selected_entry and hover_entry made when the
// window thread posts a redraw. written: window thread (request_redraw); read: torte;
// guard: path_lock.
struct ChartMarks {
    std::string selected;
    LONG selected_place = -1;  // where to look for it first among the shown entries
    std::string hover;
    // Of the posts of sem_torte since torte last took the marks, how many asked for the
    // marks alone (request_marks); torte draws the whole chart when others came too.
    ULONG marks_posts = 0;
};
extern ChartMarks chart_marks;

// ---- Title figures; written: torte (draw_chart) and the window thread; read: set_title.
extern std::atomic<uint64_t> title_bytes;
extern std::atomic<uint64_t> title_files;
// Where the figures of the last drawing came from; written: torte (draw_chart); read: set_title
// and pfad_gefunden, which redraws a chart that waits for figures when new ones are there.
enum ChartSource { CHART_NONE, CHART_PROVISIONAL, CHART_FINAL };
extern std::atomic<int> chart_source;
// When the saved scan shown since the start was taken (seconds since 1970), 0 once a scan of
// this run is shown; written: main before the threads start, then messen.
extern std::atomic<int64_t> shown_scan_time;
// 1 while the chart shows the drive's file types in place of a directory; written: the window
// thread; read: torte.
extern std::atomic<int> Typen_Ansicht;

// ---- Texts; written: main before the threads start.
extern char version_text[256];   // "KARU3 V1.42"
extern char str_not_ready[256];  // string 266
extern char str_no_data[256];    // string 267
extern char str_no_more[256];    // string 268
extern char str_again[256];      // string 270

// ---- Handles; written: main before the threads start.
extern HAB hab_main;
extern HWND hwnd_frame;
extern HWND hwnd_client;

// ---- Semaphores; created by init_semaphore before the threads start; posted by anyone.
extern HEV sem_torte;          // redraw the chart; waited for by torte
extern HEV sem_messen;         // scan Pfad_Messen; waited for by messen
extern HEV sem_pfad_gefunden;  // progress changed; waited for by pfad_gefunden
extern int instance_number;    // 0..3

// ---- The record handed to the worker threads; filled by main and init_thread.
struct ThreadArgs {
    HWND hwnd_client;
    HWND hwnd_frame;
    std::string* measure_path;  // Pfad_Messen
    std::string* display_path;  // Pfad_Anzeige
    TID tid_torte;
    TID tid_messen;
    TID tid_pfad_gefunden;
};
extern ThreadArgs thread_args;

// ---- Scan progress; written: messen and the scanner; read: pfad_gefunden.
extern std::atomic<uint64_t> scanned_bytes;
extern std::atomic<uint64_t> drive_used;
extern std::atomic<USHORT> progress_percent;

// ---- Display settings (application "KARU3"); written: main at start-up and the window
// thread on colour, font and position changes; read: torte and pfad_gefunden (colours, bar,
// Prozent). The numbers are atomics; Font_Name is window thread only.
struct WindowSettingsRec {
    std::atomic<LONG> Pos_Left;
    std::atomic<LONG> Pos_Bottom;
    std::atomic<LONG> Pos_Lenght;
    std::atomic<LONG> Pos_Height;
    std::atomic<ULONG> Col_Background;  // 0x00RRGGBB
    std::atomic<LONG> Bar_Height;
    std::atomic<ULONG> Bar_Col;
    std::atomic<LONG> Bar_Index;
    std::atomic<LONG> Bar_Index1;
    char Font_Name[128];
    std::atomic<LONG> Prozent;
};
extern WindowSettingsRec WindowSettings;

// ---- Slice colours; written: window thread (creation, profile, setup notebook); read: torte.
extern std::atomic<ULONG> slice_colors[64];
