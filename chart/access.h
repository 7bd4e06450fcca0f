// The chart's entries handed to the window system for screen readers.
#pragma once

#include <string>

#include "platform/base.h"
#include "scan/scan.h"

// "12KB, 1%, +1.2MB": an entry's size, share and change texts as words, without the blanks
// that part the legend's columns; empty texts are left out.
std::string entry_figures(const char* size, const char* share, const char* change);
// The legend's lines of the chart of `path` as a list: name, size and share of each of the
// first `lines` sorted entries, the selected one marked (-1 none), and the legend's line for
// the rest when it has one.
void hand_over_entries(const char* path, LONG lines, const DirEntry* sorted, LONG selected,
                       const std::string& rest);
// The chart shows no figures: the message alone.
void hand_over_no_data(const char* path);
