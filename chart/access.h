// The chart's entries handed to the window system for screen readers.
#pragma once

#include <string>

#include "platform/base.h"
#include "scan/scan.h"

// The legend's lines of the chart of `path` as a list: name, size and share of each of the
// first `lines` sorted entries, the selected one marked (-1 none), and the legend's line for
// the rest when it has one.
void hand_over_entries(const char* path, LONG lines, const DirEntry* sorted, LONG selected,
                       const std::string& rest);
// The chart shows no figures: the message alone.
void hand_over_no_data(const char* path);
