// Files of the tests' own: read whole, written whole.
#include "tests/support/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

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
    return close(fd) == 0 && whole;
}
