// The report writer: the figures of the shown directory, appended to DruckerName.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base.h"

// Appends the report of Pfad_Anzeige to the target named by DruckerName. 1 when it was
// written whole (also when there were no figures), 0 when the target could not be opened,
// written or closed; then a box "Open Error" owned by `owner` says so.
LONG write_report(HWND owner);

// One report line ('#' for the header, '*' for an entry) with its CR LF appended to `out`:
// the path cut or filled to 40 characters, then the four figures, which widen their columns
// when they need more digits.
void append_report_line(std::string& out, char mark, const std::string& path, uint64_t alloc,
                        uint64_t bytes, uint64_t tree_files, uint64_t own_files);
