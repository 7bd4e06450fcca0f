// Files of the tests' own: read whole, written whole.
#pragma once

#include <string>

// The whole content of a file ("" when it is missing or unreadable).
std::string read_file(const std::string& path);
// Writes a file whole (mode 0600); false when it could not.
bool write_text(const std::string& path, const std::string& text);
