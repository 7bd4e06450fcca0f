// Start-up without a window: defaults, file names, command line, start trace and drive.
#include "shell/startup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/trace.h"

namespace fs = std::filesystem;

StartupState start_state = {3, "", 0, 0, 0, false, ""};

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
    auto_print = 0;
    trace_on = 0;
    start_state = {3, "", 0, 0, 0, false, ""};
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

static bool file_writable(const fs::path& file)
{
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Whether files can be made in dir: by trying, since the permission bits alone do not say.
static bool dir_writable(const fs::path& dir)
{
    fs::path probe = dir / (".KARU3.probe." + std::to_string((unsigned long)std::time(nullptr)) +
                            "." + std::to_string(std::rand()));
    std::FILE* f = std::fopen(probe.c_str(), "wx");
    if (!f) return false;
    std::fclose(f);
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

// An XDG base directory: the variable when it holds an absolute path, else $HOME/fallback.
static fs::path base_dir(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return fs::path(value);
    const char* home = std::getenv("HOME");
    return fs::path(home && home[0] == '/' ? home : "/") / fallback;
}

// The copy is private from its first byte, like every profile we make.
static void copy_profile(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HFILE out;
    if (!in.good() && !in.eof()) return;
    if (DosOpenAppend(to.c_str(), &out) != NO_ERROR) return;
    ULONG written = 0;
    APIRET rc = DosWrite(out, bytes.data(), (ULONG)bytes.size(), &written);
    DosClose(out);
    std::error_code ec;
    if (rc != NO_ERROR || written != bytes.size()) fs::remove(to, ec);  // never half a profile
}

void derive_file_names(const char* program_file)
{
    std::error_code ec;
    fs::path program =
        program_file ? fs::path(program_file) : fs::read_symlink("/proc/self/exe", ec);
    fs::path beside;
    if (!program.empty()) {
        program = fs::absolute(program, ec);
        beside = program.parent_path() / "KARU3.INI";
        if (fs::is_regular_file(beside, ec) && file_writable(beside) &&
            dir_writable(program.parent_path())) {
            ini_path = beside.string();
            log_path = (program.parent_path() / "KARU3.LOG").string();
            return;
        }
    }
    fs::path config = base_dir("XDG_CONFIG_HOME", ".config") / "karu3";
    fs::path ini = config / "KARU3.INI";
    if (fs::create_directories(config, ec))
        fs::permissions(config, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (!beside.empty() && !fs::exists(ini, ec) && fs::is_regular_file(beside, ec))
        copy_profile(beside, ini);
    ini_path = fs::absolute(ini, ec).string();
    log_path = fs::absolute(base_dir("XDG_STATE_HOME", ".local/state") / "karu3" / "KARU3.LOG", ec)
                   .string();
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
    std::error_code ec;
    fs::path absolute = fs::absolute(name, ec);
    return ec ? name : absolute.string();
}

// A Linux path names the drive that holds it; anything else is taken on the current drive.
static std::string command_path(const char* arg)
{
    if (arg[0] && arg[1] == ':') {
        std::string path = arg;
        path[0] = (char)std::toupper((unsigned char)path[0]);
        return path;
    }
    std::string path(1, current_drive_letter());
    if (arg[0] == '/') {
        std::vector<char> name(4096 + std::strlen(arg) * 3);
        if (DosQueryProgramName(arg, name.data(), (ULONG)name.size()) == NO_ERROR)
            return name.data();
        return path + ":";  // on no drive: the current one
    }
    return path + ":\\" + arg;
}

void read_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' || arg[0] == '/') {
            // A Linux path such as /home/user is a path, not an option.
            std::error_code ec;
            bool option = arg[0] == '-' || !fs::exists(arg, ec);
            if (option) {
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
                        break;
                }
                continue;
            }
        }
        start_state.have_path = true;
        start_state.command_path = command_path(arg);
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
    // Only the drive is taken; a scan starts at its root.
    std::string start{current_drive_letter(), ':'};
    if (Start_LW_yes) start = std::string{Start_Drive.load(), ':'};
    if (start_state.have_path) start = start_state.command_path.substr(0, 2);
    set_path(Pfad_Messen, start);
    set_path(Pfad_Anzeige, start);
}
