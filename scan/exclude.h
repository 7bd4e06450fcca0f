// What a scan leaves out: shell patterns for names and paths, and cache directories.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The longest pattern the settings keep, its NUL included.
const size_t kPatternMax = 1024;

// Why `pattern` is no usable shell pattern ("leeres Muster", ...) in the user's language, or
// null when it is one.
const char* exclude_pattern_error(const std::string& pattern);

// The patterns as the profile's value holds them: each followed by its NUL.
std::string pack_patterns(const std::vector<std::string>& patterns);
// The usable patterns of such a value; a pattern without its NUL or not usable is dropped.
std::vector<std::string> unpack_patterns(const char* data, size_t len);

// The pattern that leaves out the entry `path` (program form, "T:\a\b*c") and nothing else:
// its path below the drive's root after a slash, each glob character escaped ("/a/b\*c");
// "" for the drive's root.
std::string exclusion_for(const std::string& path);

// Reads --exclude-from's file (a name, or "-" for standard input): one pattern a line, empty
// lines skipped. Returns 0, or an error code of the file.
unsigned long read_pattern_file(const char* name, std::vector<std::string>* patterns);

// The signature a CACHEDIR.TAG begins with.
extern const char cache_tag_signature[];
const size_t kCacheTagSignature = 43;
