// Start-up without a window: defaults, file names, command line, start trace and drive.
// main calls these in the order they stand here.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base.h"

// What start-up learns before the window exists.
struct StartupState {
    ULONG current_disk;        // 1 = A:; 3 (C:) when the query fails
    std::string current_dir;   // of that drive, without drive and leading backslash
    int hour, minute, second;  // local time of the start
    bool have_path;            // the command line named a drive or path
    std::string command_path;  // that path, "D:\temp\x"
    bool show_folder;          // it named a folder as Linux does: shown, not only its drive
    std::string path_error;    // why the last path argument names no folder ("" when it does)
};
extern StartupState start_state;

// Every setting and flag at its start-up default; the current drive 3 (C:).
void set_defaults(void);
// The local time of day for the start line.
void take_start_time(void);
// The current drive and its current directory (the defaults stay when a query fails).
void query_current_dir(void);
// ini_path and log_path, absolute: KARU3.INI and KARU3.LOG beside the program when that
// profile exists there and it and its directory are writable; else the per-user
// $XDG_CONFIG_HOME/karu3/KARU3.INI (copied once from beside the program when only that one
// exists) and $XDG_STATE_HOME/karu3/KARU3.LOG. program_file null: the running program.
void derive_file_names(const char* program_file);
// -E, -I<profile>, -L (also with '/'; case does not matter), and a drive or path argument;
// any other option is named on stderr and ignored.
void read_command_line(int argc, char** argv);
// The start lines of the trace (after log_open).
void trace_start(const char* arg0);
// Pfad_Messen and Pfad_Anzeige: the drive of the command line's path, else Start_Drive when
// Start_LW_yes is set, else the current drive ("C:"; after the profile's "Global" settings).
// A folder the command line named as Linux does is Pfad_Anzeige.
void choose_start_drive(void);
