// KARU3_DRIVES, the mount table and the remembered letters as a hostile user or system could
// give them: the drive table that results names only real letters and absolute directories,
// and every drive's name leads back to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/dos/kit/dos_hooks.h"

static std::string home_file(const char* name)
{
    return fuzz_home() + "/" + name;
}

// The kernel writes canonical absolute mount points (blanks, tabs, newlines and backslashes as
// octal escapes, never a NUL); lines whose mount point could not come from it are left out.
static bool kernel_could_write(const std::string& point)
{
    if (point.empty() || point[0] != '/' || point.find('\0') != std::string::npos ||
        point.find("\\000") != std::string::npos)
        return false;
    if (point == "/") return true;
    std::stringstream parts(point.substr(1));
    std::string part;
    size_t seen = 0;
    while (std::getline(parts, part, '/')) {
        seen += part.size() + 1;
        if (part.empty() || part == "." || part == "..") return false;
    }
    return seen == point.size();  // no trailing slash
}

static std::string as_the_kernel_writes(const std::string& text)
{
    std::stringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        size_t at = 0;
        for (int i = 0; i < 4 && at != std::string::npos; i++)
            at = line.find(' ', at + (i > 0));
        if (at == std::string::npos) continue;
        size_t end = line.find(' ', at + 1);
        std::string point = line.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (kernel_could_write(point)) out += line + "\n";
    }
    return out;
}

// The letters an explicit table may hold: those that begin an entry "X=...".
static std::set<char> named_letters(const std::string& env)
{
    std::set<char> out;
    std::stringstream in(env);
    std::string entry;
    while (std::getline(in, entry, ';'))
        if (entry.size() >= 2 && entry[1] == '=') out.insert((char)(entry[0] & ~0x20));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::string env = in.ConsumeRandomLengthString(512);
    std::string mounts = as_the_kernel_writes(in.ConsumeRandomLengthString(4096));
    std::string letters = in.ConsumeRemainingBytesAsString();
    env.resize(strnlen(env.c_str(), env.size()));  // the environment ends a value at a NUL

    std::string state_dir = fuzz_home() + "/state/karu3";
    mkdir(state_dir.c_str(), 0700);
    std::string letters_file = state_dir + "/drives";
    fuzz_write_file(letters_file, letters);
    fuzz_write_file(home_file("mountinfo"), mounts);
    dos_hook_mountinfo_file(home_file("mountinfo").c_str());
    if (env.empty())
        unsetenv("KARU3_DRIVES");
    else
        setenv("KARU3_DRIVES", env.c_str(), 1);

    // Bad entries are named on stderr; here that is only noise.
    int saved = dup(2);
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null_fd, 2);
    ULONG disk = 0, map = 0;
    APIRET rc = DosQueryCurrentDisk(&disk, &map);
    dup2(saved, 2);
    close(saved);
    close(null_fd);
    FUZZ_CHECK((map & 3) == 0);            // A: and B: are never assigned
    if (env.empty()) FUZZ_CHECK(map & 4);  // C: is the root
    if (rc == NO_ERROR) FUZZ_CHECK(disk >= 3 && disk <= 26 && (map & (1u << (disk - 1))));
    std::set<char> allowed = named_letters(env);
    for (int i = 0; i < 26; i++) {
        if (!(map & (1u << i))) continue;
        char letter = (char)('A' + i);
        if (!env.empty()) FUZZ_CHECK(allowed.count(letter));
        char drive[3] = {letter, ':', 0};
        char host[8192];
        FUZZ_CHECK(DosQueryHostName(drive, host, sizeof host) == NO_ERROR);
        FUZZ_CHECK(host[0] == '/');
        // The drive's directory names a drive again (this one, or one nested deeper), and
        // that name leads back to the same directory.
        char name[8192];
        FUZZ_CHECK(DosQueryProgramName(host, name, sizeof name) == NO_ERROR);
        FUZZ_CHECK(name[1] == ':' && name[0] >= 'C' && name[0] <= 'Z');
        char again[8192];
        FUZZ_CHECK(DosQueryHostName(name, again, sizeof again) == NO_ERROR);
        FUZZ_CHECK(strcmp(host, again) == 0);
    }
    // Letters written back: one line per mount point; a letter given anew is given once
    // (the lines kept from before may repeat a letter as they did).
    std::string written = fuzz_read_file(letters_file);
    if (written != letters) {
        std::set<std::string> old_lines;
        std::stringstream before(letters), lines(written);
        std::string line;
        while (std::getline(before, line))
            old_lines.insert(line);
        std::multiset<char> used;
        std::set<char> fresh;
        while (std::getline(lines, line)) {
            FUZZ_CHECK(line.size() > 2 && line[0] >= 'D' && line[0] <= 'Z' && line[1] == ' ');
            used.insert(line[0]);
            if (!old_lines.count(line)) fresh.insert(line[0]);
        }
        for (char letter : fresh)
            FUZZ_CHECK(used.count(letter) == 1);
    }
    return 0;
}
