// The JSON export format that other disk-usage tools read and write.
#pragma once

// Scans the drive of `path` ("T:") on the calling thread and writes every directory and file
// of the walk to `file` ("-": standard output) as the walk meets them, nothing kept per file.
// `version` goes into the metadata. Returns 0, or 1 after one line on stderr.
int export_drive(const char* path, const char* file, const char* version);
