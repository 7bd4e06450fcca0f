// A profile file read with SQLite itself, beside the platform's own reading of it.
#pragma once

#include <map>
#include <string>

// Every row of the profile by "application/key"; the file must pass SQLite's integrity check.
// With roll_back the file is opened for writing, so a commit cut off by a kill is rolled
// back first, as the next instance does.
std::map<std::string, std::string> profile_rows(const std::string& ini, bool roll_back);
