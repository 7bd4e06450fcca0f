// Moving the whole WindowSettings record between memory and the profile.
#pragma once

#include <string>

#include "shell/globals.h"

// Makes ini_file the profile and reads every row into `settings` (position and size, font,
// colours and bar, percentage switch). A Bar_Index1 that is no index of the default colour
// table (0 to 15) is taken as missing. Returns 0 when the profile could be opened for every
// row, else -1 (those rows keep what they held).
int load_window_settings(WindowSettingsRec* settings, const std::string& ini_file);
// Makes ini_file the profile and writes the rows; Font_Name only when it is not empty. A row
// that could not be read from the profile is written only once it has changed in memory.
// Returns 0 when every row to be written was written, else -1.
int save_window_settings(WindowSettingsRec* settings, const std::string& ini_file);
