// The command line as anyone may type it: options, drives and paths of any bytes. Start-up
// ends with an absolute profile name (or none), a start path that is a drive (or a folder of
// it, shown), and a title and trace lines that a name cannot break.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/startup.h"
#include "shell/trace.h"
#include "window/winhelp.h"

static const std::string& prepare()
{
    static const std::string root = [] {
        std::string r = fuzz_home() + "/drive";
        mkdir(r.c_str(), 0700);
        mkdir((r + "/sub").c_str(), 0700);
        setenv("KARU3_DRIVES", ("C=/;T=" + r).c_str(), 1);
        if (chdir((r + "/sub").c_str()) != 0) std::abort();
        return r;
    }();
    return root;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    // Arguments are separated by NUL bytes, as the kernel hands them over.
    std::vector<std::string> args = {"/usr/bin/karu3"};
    std::string cur;
    for (size_t i = 0; i < size && args.size() < 64; i++) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back((char)data[i]);
        }
    }
    args.push_back(cur);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    set_defaults();
    query_current_dir();
    FUZZ_CHECK(start_state.current_disk == 20);  // T:, where the working directory is
    std::string log = fuzz_home() + "/KARU3.LOG";
    ini_path = fuzz_home() + "/KARU3.INI";
    read_command_line((int)args.size(), argv.data());
    FUZZ_CHECK(auto_print == 0 || auto_print == 1);
    FUZZ_CHECK(trace_on == 0 || trace_on == 1);
    FUZZ_CHECK(ini_path.empty() || ini_path[0] == '/');
    choose_start_drive();
    std::string measured = copy_path(Pfad_Messen);
    std::string shown = copy_path(Pfad_Anzeige);
    // The drive is measured; a folder named as Linux names it is shown, inside that drive.
    FUZZ_CHECK(measured.size() <= 2);
    FUZZ_CHECK(shown == measured ||
               (start_state.show_folder && shown.rfind(measured + "\\", 0) == 0));
    if (measured.size() == 2) FUZZ_CHECK(measured[1] == ':');
    char title[256];
    int n = format_title(title, sizeof title);
    FUZZ_CHECK(n > 0 && (size_t)n < sizeof title);

    // With -L, the start lines of the trace: each name escaped, so each line is one line.
    if (!trace_on) return 0;
    unlink(log.c_str());
    log_path = log;
    pipe_active = 0;
    trace_start(argv[1] ? argv[1] : argv[0]);
    tracef("main", "karu3", 1, "Pfad_Messen=[%s]\n", escaped_name(measured).c_str());
    std::string written = fuzz_read_file(log);
    size_t lines = 0;
    for (size_t i = 0; i < written.size(); i++) {
        unsigned char c = (unsigned char)written[i];
        if (c == '\n')
            lines++;
        else if (c == '\r')
            FUZZ_CHECK(i + 1 < written.size() && written[i + 1] == '\n');
        else
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }
    FUZZ_CHECK(written.empty() || lines >= 1);
    return 0;
}
