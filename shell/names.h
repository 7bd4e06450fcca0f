// Names as people see them: on screens, in the report and in the trace.
#pragma once

#include <string>

// For screens: the name with each U+F05C (a backslash inside a Linux name, kept apart from
// the path separator) shown as '\'. Every other byte stays; the screen decodes UTF-8 itself.
std::string shown_name(const std::string& name);

// For the trace and the report: as shown_name, and every byte below 0x20 and the byte 0x7F
// written as "\xNN" (two upper-case hex digits), so a name can never begin a line of its own
// or hide part of one. Put the result into a text with "%s", never use it as a format.
std::string escaped_name(const std::string& name);
