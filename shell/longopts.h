// The options that run without the window: --export, --import, --diff.
#pragma once

#include <string>

struct LongOptions {
    std::string export_file;  // --export FILE: scan and write the export, no window
    std::string import_file;  // --import FILE: the export shown as a drive of its own
    bool diff = false;        // --diff: the last two saved scans compared, no window
};
extern LongOptions long_options;

// Takes --export FILE, --import FILE, --diff and the exclusions (--exclude=PATTERN,
// --exclude-from=FILE, --exclude-caches; into Exclude_Run and Exclude_Caches_Run) out of the
// arguments (*argc shrinks), so the others keep their meaning. Returns 0, or 1 after a line on
// stderr for a FILE missing or a pattern file that cannot be read.
int take_long_options(int* argc, char** argv);

// The run of --export: start-up without a window (settings, command line, start drive),
// then the export of that drive. Returns the exit code.
int run_export(int argc, char** argv, const char* version);

// The run of --diff: the start drive as for --export, then its last two saved scans compared.
int run_diff(int argc, char** argv);
