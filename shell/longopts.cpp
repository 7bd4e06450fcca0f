// The options that run without the window: --export, --import, --diff.
#include "shell/longopts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "scan/diff.h"
#include "scan/exclude.h"
#include "scan/findings.h"
#include "scan/export.h"
#include "settings/globalset.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/startup.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Takes the long options out of the command line and carries out the runs that need no window.
// take_long_options must come first: it stores what it finds in long_options and in the shared
// settings, and closes the gaps in argv, so that read_command_line later meets only the remaining
// arguments. A result of 1 ends the run after one line on standard error. run_export and run_diff
// then take that shortened argv through the same start-up and return the exit code.
LongOptions long_options;

namespace {
struct FileOption {
    const char* name;
    // A pointer to member, so one loop can store each file name in its own field of long_options.
    std::string LongOptions::*file;
};
const FileOption file_options[] = {
    {"--export", &LongOptions::export_file},
    {"--import", &LongOptions::import_file},
};
}  // namespace

// Why a pattern file could not be read, for its one line.
static const char* unreadable_reason(unsigned long rc)
{
    switch (rc) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return karu3_text(IDS_ERR_NOT_FOUND);
        case ERROR_ACCESS_DENIED:
            return karu3_text(IDS_ERR_NOT_A_FILE);
        default:
            return karu3_text(IDS_ERR_UNREADABLE);
    }
}

// A pattern of the command line: used for this run, or named with its reason and left out.
static void take_pattern(const char* option, const std::string& pattern)
{
    // A null reason means the pattern is usable. A bad one is dropped with a message, and the run
    // goes on with the others.
    if (const char* reason = exclude_pattern_error(pattern)) {
        std::fprintf(stderr, karu3_text(IDS_ERR_BAD_PATTERN), option, escaped_name(pattern).c_str(),
                     reason);
        return;
    }
    std::lock_guard<std::mutex> hold(exclude_lock);
    Exclude_Run.push_back(pattern);
}

// The value of `--name=VALUE` or `--name VALUE` at argv[*i]; null when arg is not that option.
static const char* option_value(const char* name, int* i, int argc, char** argv)
{
    const char* arg = argv[*i];
    size_t len = std::strlen(name);
    if (std::strncmp(arg, name, len) != 0) return nullptr;
    // "--exclude=*.o" has '=' at index 9 and yields "*.o". "--exclude-from" has '-' there and is
    // refused, so a name that is a prefix of another does no harm.
    if (arg[len] == '=') return arg + len + 1;
    if (arg[len] != 0 || *i + 1 >= argc) return nullptr;
    // Moves the caller's index on to the value, so that its loop does not read the value as an
    // argument of its own.
    return argv[++*i];
}

// --exclude, --exclude-from, --exclude-caches and --largest: 0, or 1 after the line for a
// pattern file that cannot be read or a count that is none.
static int take_exclusion(int* i, int argc, char** argv, bool* taken)
{
    *taken = true;
    if (std::strcmp(argv[*i], "--exclude-caches") == 0) {
        Exclude_Caches_Run = 1;
        return 0;
    }
    if (const char* file = option_value("--exclude-from", i, argc, argv)) {
        std::vector<std::string> patterns;
        if (unsigned long rc = read_pattern_file(file, &patterns)) {
            std::fprintf(stderr, karu3_text(IDS_ERR_PATTERN_FILE), escaped_name(file).c_str(),
                         unreadable_reason(rc));
            return 1;
        }
        for (const std::string& p : patterns)
            take_pattern("--exclude-from", p);
        return 0;
    }
    if (const char* count = option_value("--largest", i, argc, argv)) {
        char* end = nullptr;
        unsigned long n = std::strtoul(count, &end, 10);
        // Refuses an empty value, trailing text as in "5x", and zero. The minus needs its own test
        // because strtoul accepts it and wraps the number to a huge one.
        if (!*count || *end || *count == '-' || n == 0) {
            std::fprintf(stderr, karu3_text(IDS_ERR_LARGEST), escaped_name(count).c_str(),
                         kLargestKept);
            return 1;
        }
        // Capped before the cast: an overflowing count comes back from strtoul as ULONG_MAX and
        // ends as kLargestKept.
        Largest_Listed = (ULONG)std::min<unsigned long>(n, kLargestKept);
        return 0;
    }
    if (const char* pattern = option_value("--exclude", i, argc, argv)) {
        take_pattern("--exclude", pattern);
        return 0;
    }
    *taken = false;
    return 0;
}

int take_long_options(int* argc, char** argv)
{
    // Next free slot in argv; it never passes i, so compacting in place overwrites no unread
    // argument. "karu3 --diff D: --read-only" becomes "karu3 D:" with a count of 2.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* arg = argv[i];
        bool taken = false;
        if (take_exclusion(&i, *argc, argv, &taken)) return 1;
        if (taken) continue;
        for (const FileOption& o : file_options) {
            if (std::strcmp(arg, o.name) != 0) continue;
            if (i + 1 >= *argc || !argv[i + 1][0]) {
                std::fprintf(stderr, karu3_text(IDS_ERR_NEEDS_FILE), o.name);
                return 1;
            }
            // A repeated option overwrites the earlier file name, so the last one counts.
            long_options.*o.file = argv[++i];
            taken = true;
        }
        if (std::strcmp(arg, "--read-only") == 0) {
            Read_Only = 1;
            taken = true;
        }
        if (std::strcmp(arg, "--diff") == 0) {
            long_options.diff = true;
            taken = true;
        }
        if (!taken) argv[kept++] = argv[i];
    }
    // kept is at most the old count, so this slot exists, and the shortened list ends in null as
    // argv must.
    argv[kept] = nullptr;
    *argc = kept;
    return 0;
}

// Start-up without a window up to the start drive in Pfad_Messen.
static void start_headless(int argc, char** argv)
{
    // The order follows karu3_start, without its window and log steps.
    set_defaults();
    query_current_dir();
    derive_file_names(nullptr);
    read_command_line(argc, argv);
    load_global_settings();
    choose_start_drive();
}

int run_export(int argc, char** argv, const char* version)
{
    start_headless(argc, argv);
    // The temporary string from copy_path lives until the full expression ends, so the pointer
    // stays valid throughout export_drive.
    return export_drive(copy_path(Pfad_Messen).c_str(), long_options.export_file.c_str(), version);
}

int run_diff(int argc, char** argv)
{
    start_headless(argc, argv);
    return diff_last_scans(copy_path(Pfad_Messen).c_str());
}
