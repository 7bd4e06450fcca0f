// Names as people see them: on screens, in the report and in the trace.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base.h"

// U+F05C in UTF-8: the stand-in for a backslash inside a Linux name.
extern const char backslash_mark[];

// For screens: the name with each U+F05C (a backslash inside a Linux name, kept apart from
// the path separator) shown as U+29F5, a backslash-like sign that no separator is mistaken
// for. Every other byte stays; the screen decodes UTF-8 itself.
std::string shown_name(const std::string& name);

// For the trace and the report: each U+F05C as '\', and every byte below 0x20 and the byte 0x7F
// written as "\xNN" (two upper-case hex digits), so a name can never begin a line of its own
// or hide part of one. Put the result into a text with "%s", never use it as a format.
std::string escaped_name(const std::string& name);

// Each byte of `text` for which `escaped` holds written as `prefix` and two upper-case hex
// digits ("%2F", "\x1B"); every other byte as it is.
std::string hex_escaped(const std::string& text, const char* prefix,
                        bool (*escaped)(unsigned char c));

// The display form of a full path: its last component, U+F05C shown as U+29F5, cut to
// max_len characters (with "...") when max_len is above 4.
std::string display_name(const std::string& path, ULONG max_len);

// Bytes of the character at s[i]: a whole UTF-8 sequence, or 1 for a byte that begins none.
size_t utf8_char_bytes(const std::string& s, size_t i);
// Bytes of the first `chars` characters of s (all of s when shorter); *counted, when given,
// receives how many characters that is.
size_t utf8_prefix_bytes(const std::string& s, size_t chars, size_t* counted);

// Whether the program path `path` is `dir` or lies below it.
bool path_within(const std::string& path, const std::string& dir);

// A Linux name in the program's form: each '\' as U+F05C, so it never splits a path.
std::string program_name(const std::string& name);
