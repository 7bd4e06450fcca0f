// The options that run without the window: --export, --import, --diff.
#include "shell/longopts.h"

#include <cstdio>
#include <cstring>

#include "scan/diff.h"
#include "scan/export.h"
#include "settings/globalset.h"
#include "shell/globals.h"
#include "shell/startup.h"

LongOptions long_options;

namespace {
struct FileOption {
    const char* name;
    std::string LongOptions::*file;
};
const FileOption file_options[] = {
    {"--export", &LongOptions::export_file},
    {"--import", &LongOptions::import_file},
};
}  // namespace

int take_long_options(int* argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* arg = argv[i];
        bool taken = false;
        for (const FileOption& o : file_options) {
            if (std::strcmp(arg, o.name) != 0) continue;
            if (i + 1 >= *argc || !argv[i + 1][0]) {
                std::fprintf(stderr,
                             "karu3: %s braucht eine Datei (- für die Standardausgabe "
                             "bzw. -eingabe)\n",
                             o.name);
                return 1;
            }
            long_options.*o.file = argv[++i];
            taken = true;
        }
        if (std::strcmp(arg, "--diff") == 0) {
            long_options.diff = true;
            taken = true;
        }
        if (!taken) argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    *argc = kept;
    return 0;
}

// Start-up without a window up to the start drive in Pfad_Messen.
static void start_headless(int argc, char** argv)
{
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
    return export_drive(copy_path(Pfad_Messen).c_str(), long_options.export_file.c_str(), version);
}

int run_diff(int argc, char** argv)
{
    start_headless(argc, argv);
    return diff_last_scans(copy_path(Pfad_Messen).c_str());
}
