// Files of the tests' own: read whole, written whole, and planted where the program looks.
#pragma once

#include <string>

#include <sys/types.h>

// The whole content of a file ("" when it is missing or unreadable).
std::string read_file(const std::string& path);
// Writes a file whole (mode 0600); false when it could not.
bool write_text(const std::string& path, const std::string& text);

// What a hostile user plants at a name the program is about to use.
enum Plant { PLANT_SYMLINK, PLANT_FIFO, PLANT_DIR };
// Plants at path a symlink to target, a FIFO (mode under the umask) or a directory of exactly
// mode, given to owner unless it is -1. False when it could not be made.
bool plant(Plant what, const std::string& path, mode_t mode = 0777, uid_t owner = (uid_t)-1,
           const std::string& target = "");
