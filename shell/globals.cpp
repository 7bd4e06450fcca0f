// The definitions of the globals shared between threads.
#include "shell/globals.h"

// The settings get their start-up defaults from set_defaults() (shell/startup.cpp) alone.
std::atomic<USHORT> Auto_Start;
std::atomic<USHORT> Start_LW_yes;
std::atomic<USHORT> Mousing_Scan_yes;
std::atomic<USHORT> Read_Only;
// The state of the setup page's check box, kept apart from Read_Only: save_setup sets this one
// only.
std::atomic<USHORT> Read_Only_Box;
std::atomic<char> Start_Drive;
std::atomic<ULONG> Max_Path_Len;
std::atomic<ULONG> No_Drive;
std::atomic<USHORT> Spalten{1};
std::atomic<int> Typen_Ansicht{0};
std::atomic<USHORT> Scan_Save;
// Holds 63 characters and the NUL; save_setup stores all 64 bytes.
char DruckerName[64];
std::atomic<int> auto_print;
std::atomic<int> trace_on;

std::atomic<int64_t> shown_scan_time;
// Guards Exclude_Patterns. It is not recursive, so store_exclusions and add_exclusion must be
// called without holding it.
std::mutex exclude_lock;
std::vector<std::string> Exclude_Patterns;
std::vector<std::string> Exclude_Run;
std::atomic<USHORT> Exclude_Caches;
std::atomic<USHORT> Exclude_Caches_Run;
std::atomic<uint64_t> left_out_dirs{0};
std::atomic<ULONG> Largest_Listed{0};
std::atomic<uint64_t> left_out_files{0};

std::string ini_path;
std::string log_path;

std::mutex path_lock;
std::string Pfad_Messen;
std::string Pfad_Anzeige;

std::string copy_path(const std::string& path)
{
    // The result is copied before the guard is released, so the caller gets a string of its own
    // that later set_path calls cannot change. Pass the shared string itself, not a copy made
    // outside the lock.
    std::lock_guard<std::mutex> hold(path_lock);
    return path;
}

void set_path(std::string& path, const std::string& value)
{
    // The same lock serves every path, so neither function may be called while path_lock is held.
    std::lock_guard<std::mutex> hold(path_lock);
    path = value;
}

std::string selected_entry;
LONG selected_at = -1;
std::string hover_entry;
std::vector<std::string> history_back;
std::vector<std::string> history_forward;
ChartMarks chart_marks;

std::atomic<uint64_t> title_bytes{0};
std::atomic<uint64_t> title_files{0};
std::atomic<int> chart_source{CHART_NONE};

char version_text[256] = "KARU3 V1.42";
char str_not_ready[256];
char str_no_data[256];
char str_no_more[256];
char str_again[256];

HAB hab_main;
HWND hwnd_frame;
HWND hwnd_client;

HEV sem_torte;
HEV sem_messen;
HEV sem_pfad_gefunden;
int instance_number;

ThreadArgs thread_args;

std::atomic<uint64_t> scanned_bytes{0};
std::atomic<uint64_t> drive_used{0};
std::atomic<USHORT> progress_percent{0};

WindowSettingsRec WindowSettings;
// Each entry is atomic by itself, but no lock spans the palette: while save_setup replaces it, a
// reader can meet old and new colours together.
std::atomic<ULONG> slice_colors[64];
