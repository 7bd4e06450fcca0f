// Start-up without a window: defaults, file names, command line, start trace and drive.
#include "shell/startup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/trace.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

StartupState start_state = {3, "", 0, 0, 0, false, "", false, ""};

static char current_drive_letter(void)
{
    return (char)('A' - 1 + start_state.current_disk);
}

void set_defaults(void)
{
    Auto_Start = 1;
    Start_LW_yes = 1;
    Mousing_Scan_yes = 1;
    Start_Drive = 'C';
    Max_Path_Len = 0;
    std::snprintf(DruckerName, sizeof DruckerName, "%s", "karu3.dat");
    No_Drive = 0;
    Scan_Save = 1;
    {
        std::lock_guard<std::mutex> hold(exclude_lock);
        Exclude_Patterns.clear();
    }
    Exclude_Caches = 0;
    Read_Only_Box = 0;
    auto_print = 0;
    trace_on = 0;
    start_state = {3, "", 0, 0, 0, false, "", false, ""};
}

void take_start_time(void)
{
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return;
    start_state.hour = local->tm_hour;
    start_state.minute = local->tm_min;
    start_state.second = local->tm_sec;
}

void query_current_dir(void)
{
    ULONG disk = 0, logical = 0;
    if (DosQueryCurrentDisk(&disk, &logical) == NO_ERROR && disk >= 1 && disk <= 26)
        start_state.current_disk = disk;
    std::vector<char> buf(CCHMAXPATH);
    for (int tries = 0; tries < 4; ++tries) {
        ULONG cb = (ULONG)buf.size();
        APIRET rc = DosQueryCurrentDir(start_state.current_disk, buf.data(), &cb);
        if (rc == NO_ERROR) {
            start_state.current_dir.assign(buf.data(), strnlen(buf.data(), buf.size()));
            return;
        }
        // A directory deeper than the buffer: the query says how much it needs.
        if (rc != ERROR_BUFFER_OVERFLOW || cb <= buf.size()) return;
        buf.assign(cb, 0);
    }
}

// Room for any Linux name of a file.
static const ULONG kHostName = 16384;

void derive_file_names(const char* program_file)
{
    std::vector<char> ini(kHostName), log(kHostName);
    if (DosQueryProfilePlaces(program_file, "karu3", "KARU3.INI", "KARU3.LOG", ini.data(),
                              log.data(), kHostName) != NO_ERROR)
        return;
    ini_path = ini.data();
    log_path = log.data();
}

// A -I value: a program-form name ("D:\x\my.ini", or "sub\my.ini" below the current
// directory) through the drives, a Linux name against the working directory; empty stays
// empty, so the profile does not open.
static std::string profile_name(const char* value)
{
    if (!value[0]) return "";
    std::string name = value;
    bool drive = std::isalpha((unsigned char)value[0]) && value[1] == ':';
    if (!drive && name.find('\\') != std::string::npos) {
        std::string here{current_drive_letter(), ':'};
        if (!start_state.current_dir.empty()) here += "\\" + start_state.current_dir;
        name = here + "\\" + name;
        drive = true;
    }
    if (drive) {
        std::vector<char> host(4096 + name.size() * 3);
        if (DosQueryHostName(name.c_str(), host.data(), (ULONG)host.size()) == NO_ERROR)
            return host.data();
        return "";  // no such drive: the profile cannot be opened
    }
    std::vector<char> full(kHostName + name.size());
    APIRET rc = DosQueryHostFullName(name.c_str(), full.data(), (ULONG)full.size());
    return rc == NO_ERROR || rc == ERROR_FILE_NOT_FOUND ? std::string(full.data()) : name;
}

static bool host_name_exists(const char* name)
{
    std::vector<char> full(kHostName + std::strlen(name));
    return DosQueryHostFullName(name, full.data(), (ULONG)full.size()) == NO_ERROR;
}

// A folder named as Linux names it (absolute, or below the working directory): its program
// form "T:\big" once it is a directory on a drive; "" and *why when it is not.
static std::string folder_path(const char* arg, std::string* why)
{
    std::vector<char> real(kHostName + std::strlen(arg));
    if (DosQueryHostDirName(arg, real.data(), (ULONG)real.size()) != NO_ERROR) {
        *why = escaped_name(arg) + ": " + DosQueryLastReason();
        return "";
    }
    std::vector<char> name(4096 + std::strlen(real.data()) * 3);
    if (DosQueryProgramName(real.data(), name.data(), (ULONG)name.size()) != NO_ERROR) {
        *why = escaped_name(arg) + ": on no drive";
        return "";
    }
    return name.data();
}

// A drive argument ("X:", "X:\...") selects that drive alone, and so does a name below the
// current directory in program form ("temp\x"); a Linux path names a folder, shown once its
// drive is measured.
static void take_path(const char* arg)
{
    start_state.path_error.clear();
    start_state.show_folder = false;
    start_state.have_path = true;
    if (arg[0] && arg[1] == ':') {
        std::string path = arg;
        path[0] = (char)std::toupper((unsigned char)path[0]);
        start_state.command_path = path;
        return;
    }
    if (arg[0] != '/' && !host_name_exists(arg) && std::strchr(arg, '\\')) {
        start_state.command_path = std::string{current_drive_letter(), ':', '\\'} + arg;
        return;
    }
    std::string folder = folder_path(arg, &start_state.path_error);
    // A window named nothing it can show starts on the current drive; a batch run ends.
    if (folder.empty()) folder = std::string{current_drive_letter(), ':'};
    start_state.command_path = folder;
    start_state.show_folder = folder.size() > 2;
}

// An option begins with '-', or with '/' where no such file is (/home is a path). Of a '/'
// that is not one of the options, only a single letter is taken for one ("/x"); "/nowhere/x"
// is a path that is not there.
static bool is_option(const char* arg)
{
    if (arg[0] == '-') return true;
    if (arg[0] != '/') return false;
    if (host_name_exists(arg)) return false;
    int letter = std::toupper((unsigned char)arg[1]);
    return letter == 'E' || letter == 'I' || letter == 'L' || (arg[1] && !arg[2]);
}

void read_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!is_option(arg)) {
            take_path(arg);
            continue;
        }
        switch (std::toupper((unsigned char)arg[1])) {
            case 'E':
                auto_print = 1;
                break;
            case 'I':
                ini_path = profile_name(arg + 2);
                break;
            case 'L':
                trace_on = 1;
                break;
            default:
                // Ignored as ever, but no longer without a word.
                std::fprintf(stderr, karu3_text(IDS_ERR_OPTION), version_text,
                             escaped_name(arg).c_str());
                break;
        }
    }
}

void trace_start(const char* arg0)
{
    tracef("main", "karu3", __LINE__, "KARU3 Started at %d:%d:%d\n", start_state.hour,
           start_state.minute, start_state.second);
    tracef("main", "karu3", __LINE__, "info: currpath=[%c:%s]\n", current_drive_letter(),
           escaped_name(start_state.current_dir).c_str());
    tracef("main", "karu3", __LINE__, "info: arg-0   =[%s]\n", escaped_name(arg0).c_str());
}

void choose_start_drive(void)
{
    // A scan starts at the drive's root; a folder named as Linux names it is shown.
    std::string start{current_drive_letter(), ':'};
    if (Start_LW_yes) start = std::string{Start_Drive.load(), ':'};
    if (start_state.have_path) start = start_state.command_path;
    std::string drive = start.substr(0, 2);
    set_path(Pfad_Messen, drive);
    set_path(Pfad_Anzeige, start_state.show_folder ? start : drive);
}
