// Where a program's files live on Linux: its profile and log beside it or per user in the XDG
// base directories, private directories for them, and full names against the working
// directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos/dos_private.h"

namespace fs = std::filesystem;

static APIRET copy_name(const std::string& name, PSZ buf, ULONG cb)
{
    if (!buf) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > cb) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buf, name.c_str(), name.size() + 1);
    return NO_ERROR;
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

// A directory made here is the user's alone.
static void make_private_dirs(const fs::path& dir)
{
    std::error_code ec;
    if (!dir.empty() && fs::create_directories(dir, ec))
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
}

// DosQueryProfilePlaces: the program's own directory for a portable installation, else the
// user's XDG directories.
APIRET DosQueryProfilePlaces(PCSZ pszProgram, PCSZ pszApp, PCSZ pszProfile, PCSZ pszLog,
                             PSZ pszProfilePath, PSZ pszLogPath, ULONG cbPath)
{
    if (!pszApp || !pszProfile || !pszLog) return ERROR_INVALID_PARAMETER;
    std::error_code ec;
    fs::path program = pszProgram ? fs::path(pszProgram) : fs::read_symlink("/proc/self/exe", ec);
    fs::path beside;
    if (!program.empty()) {
        program = fs::absolute(program, ec);
        beside = program.parent_path() / pszProfile;
        if (fs::is_regular_file(beside, ec) && file_writable(beside) &&
            dir_writable(program.parent_path())) {
            APIRET rc = copy_name(beside.string(), pszProfilePath, cbPath);
            if (rc) return rc;
            return copy_name((program.parent_path() / pszLog).string(), pszLogPath, cbPath);
        }
    }
    fs::path config = base_dir("XDG_CONFIG_HOME", ".config") / pszApp;
    fs::path profile = config / pszProfile;
    make_private_dirs(config);
    if (!beside.empty() && !fs::exists(profile, ec) && fs::is_regular_file(beside, ec))
        copy_profile(beside, profile);
    APIRET rc = copy_name(fs::absolute(profile, ec).string(), pszProfilePath, cbPath);
    if (rc) return rc;
    fs::path log = base_dir("XDG_STATE_HOME", ".local/state") / pszApp / pszLog;
    return copy_name(fs::absolute(log, ec).string(), pszLogPath, cbPath);
}

APIRET DosQueryStateDir(PCSZ pszApp, PSZ pszPath, ULONG cbPath)
{
    if (!pszApp) return ERROR_INVALID_PARAMETER;
    return copy_name((base_dir("XDG_STATE_HOME", ".local/state") / pszApp).string(), pszPath,
                     cbPath);
}

// DosCreateFileDir: what a file's first write needs; the file itself is not made.
APIRET DosCreateFileDir(PCSZ pszHostFile)
{
    if (!pszHostFile) return ERROR_INVALID_PARAMETER;
    make_private_dirs(fs::path(pszHostFile).parent_path());
    return NO_ERROR;
}

// DosQueryHostFullName: the name as given after the working directory, not tidied.
APIRET DosQueryHostFullName(PCSZ pszHost, PSZ pszFull, ULONG cbFull)
{
    if (!pszHost) return ERROR_INVALID_PARAMETER;
    std::error_code ec;
    fs::path full = fs::absolute(pszHost, ec);
    if (ec) return ERROR_PATH_NOT_FOUND;
    APIRET rc = copy_name(full.string(), pszFull, cbFull);
    if (rc) return rc;
    return fs::exists(full, ec) ? NO_ERROR : ERROR_FILE_NOT_FOUND;
}
