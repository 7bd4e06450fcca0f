// Files of the tests' own: read whole, written whole, and planted where the program looks.
#include "tests/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Reads and writes whole files and creates the special entries that tests place in the program's
// way. Failures come back as an empty string or false, never as an exception of their own, so
// callers must check them.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool write_text(const std::string& path, const std::string& text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool whole = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    // close comes first in the condition, so the descriptor is released even after a short write,
    // and an error reported only on closing also counts as failure.
    return close(fd) == 0 && whole;
}

bool plant(Plant what, const std::string& path, mode_t mode, uid_t owner, const std::string& target)
{
    const char* p = path.c_str();
    bool made = false;
    switch (what) {
        case PLANT_SYMLINK:
            made = symlink(target.c_str(), p) == 0;
            break;
        case PLANT_FIFO:
            made = mkfifo(p, mode) == 0;
            break;
        case PLANT_DIR:
            // mkdir applies the umask to mode, so chmod sets the exact bits afterwards.
            made = mkdir(p, mode) == 0 && chmod(p, mode) == 0;
            break;
    }
    // lchown changes a symlink itself and not its target, which need not exist.
    return made && (owner == (uid_t)-1 || lchown(p, owner, owner) == 0);
}
