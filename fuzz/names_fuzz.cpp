// Names from the file system into the program's path form and back: any bytes a Linux name
// may hold (backslashes, invalid UTF-8, control characters, 255 bytes) reach the program as
// one component that leads back to the same file, and are shown and escaped safely.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "shell/names.h"

static const char kMark[] = "\xEF\x81\x9C";  // U+F05C: a backslash inside a name

static const std::string& drive_root()
{
    static const std::string root = [] {
        std::string r = fuzz_home() + "/drive";
        mkdir(r.c_str(), 0700);
        setenv("KARU3_DRIVES", ("T=" + r).c_str(), 1);
        ULONG disk, map;
        DosQueryCurrentDisk(&disk, &map);
        return r;
    }();
    return root;
}

static std::string host_of(const std::string& program)
{
    std::string host(program.size() * 2 + 8192, '\0');
    FUZZ_CHECK(DosQueryHostName(program.c_str(), host.data(), (ULONG)host.size()) == NO_ERROR);
    return host.c_str();
}

// s with every `from` written as `to`.
static std::string replaced(const std::string& s, const std::string& from, const char* to)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size() - 1;
        } else {
            out += s[i];
        }
    }
    return out;
}

static const char kShownBackslash[] = "\xE2\xA7\xB5";  // U+29F5

// Texts for the screen, the trace and the report: the screen shows a backslash inside a name
// as U+29F5, the trace and the report as a backslash.
static void check_shown(const std::string& s)
{
    std::string shown = shown_name(s);
    std::string escaped = escaped_name(s);
    FUZZ_CHECK(fuzz_no_control_bytes(escaped));
    FUZZ_CHECK(escaped.find(kMark) == std::string::npos);
    FUZZ_CHECK(shown.find(kMark) == std::string::npos);
    if (fuzz_no_control_bytes(s)) FUZZ_CHECK(escaped == replaced(s, kMark, "\\"));
    FUZZ_CHECK(shown == replaced(s, kMark, kShownBackslash));
}

// A program path below T: names a host path below the drive; that host path names the same
// program path again.
static void check_path(const std::string& below)
{
    std::string program = "T:\\" + below;
    program.resize(strnlen(program.c_str(), program.size()));
    std::string host = host_of(program);
    const std::string& root = drive_root();
    FUZZ_CHECK(host.compare(0, root.size(), root) == 0);
    FUZZ_CHECK(host.find("//") == std::string::npos);
    std::string name(host.size() * 3 + 16, '\0');
    FUZZ_CHECK(DosQueryProgramName(host.c_str(), name.data(), (ULONG)name.size()) == NO_ERROR);
    FUZZ_CHECK(host_of(name.c_str()) == host);
}

// A real file of that name, found by the directory search.
static void check_file(std::string leaf)
{
    for (char& c : leaf)
        if (c == '/' || c == '\0') c = '_';
    if (leaf.size() > 255) leaf.resize(255);
    if (leaf.empty() || leaf == "." || leaf == "..") return;
    std::string path = drive_root() + "/" + leaf;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, "abc", 3) == 3);
    close(fd);

    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    FUZZ_CHECK(DosFindFirst("T:\\*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD) == NO_ERROR);
    FUZZ_CHECK(count == 1);
    std::string got(buf.achName);
    DosFindClose(h);
    unlink(path.c_str());

    FUZZ_CHECK(got.size() == buf.cchName);
    FUZZ_CHECK(got.find('\\') == std::string::npos);  // one component, never split
    FUZZ_CHECK(buf.cbFile == 3 && !(buf.attrFile & FILE_DIRECTORY));
    // A name that holds U+F05C itself reads as one with a backslash there: the price of
    // keeping backslashes inside names apart from the separator.
    if (leaf.find(kMark) == std::string::npos) {
        FUZZ_CHECK(host_of("T:\\" + got) == path);
        FUZZ_CHECK(shown_name(got) == replaced(leaf, "\\", kShownBackslash));
    }
    check_shown(got);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    drive_root();
    FuzzedDataProvider in(data, size);
    std::string leaf = in.ConsumeRandomLengthString(400);
    std::string rest = in.ConsumeRemainingBytesAsString();
    check_shown(leaf);
    check_shown(rest);
    check_path(rest);
    check_file(leaf);
    return 0;
}
