// Scratch home and small file helpers of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

const std::string& fuzz_home()
{
    // Allocated and never deleted, because the exit handler below still needs the path: a plain
    // static string would be destroyed before that handler runs.
    static const std::string& home = *new std::string([] {
        // In memory where there is such a file system: the profile's writes sync every time.
        struct stat st;
        std::string base =
            stat("/dev/shm", &st) == 0 && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string path = base + "/karu3-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
        std::vector<char> templ(path.begin(), path.end());
        templ.push_back('\0');
        if (!mkdtemp(templ.data())) std::abort();
        std::string h = templ.data();
        for (const char* sub : {"/runtime", "/config", "/state"})
            mkdir((h + sub).c_str(), 0700);
        // Set on the first call only, so a target must call fuzz_home before any code that reads
        // these variables.
        setenv("XDG_RUNTIME_DIR", (h + "/runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (h + "/state").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Runs on a normal exit only; abort skips it, so a failed FUZZ_CHECK leaves the directory
        // behind.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzz_home(), ec);
        });
        return h;
    }());
    return home;
}

void fuzz_write_file(const std::string& path, const std::string& text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    size_t done = 0;
    // write may take fewer bytes than asked, so it goes on from where it stopped; an empty text
    // just leaves the file truncated.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::abort();
        done += (size_t)n;
    }
    close(fd);
}

std::string fuzz_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fuzz_no_control_bytes(const std::string& s)
{
    // Unsigned, since UTF-8 bytes from 0x80 up would be negative as signed chars and count as
    // control bytes.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}
