// The chart's entries beside the baseline chosen to compare with.
#pragma once

#include <string>

#include "platform/base.h"
#include "scan/scan.h"

// With a baseline chosen: appends a zero entry for each subdirectory of the shown directory that
// only the baseline has and fills every entry's change_text; with `growth` the entries then
// keep only what grew, sized by how much (entry 0 holding the sum). Without a baseline every
// change_text is empty. *entries may be replaced; returns the new count.
LONG compare_entries(LONG n, DirEntry** entries, bool growth);
// True when the path is a subdirectory that only the baseline has, so there is nothing to open.
bool only_in_baseline(const std::string& path);
