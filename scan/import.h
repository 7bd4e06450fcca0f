// An export of another disk-usage tool (or of ours) read into a tree of its own.
#pragma once

#include <memory>
#include <string>

struct DirNode;
struct DirTree;

// Reads the export in `file` ("-": standard input) into a tree whose root is named `drive`
// ("D:"), built as compactly as a scan's: file bytes from asize, allocation from dsize,
// every (dev, ino) counted once. Returns the root; null for input that is not such an export,
// with *error the one line that says so: "FILE: Byte N: what is wrong".
DirNode* import_export(const char* file, const char* drive, std::string* error);

// The imported drive: its letter ("D:") and its tree, kept for every later scan request of
// that drive, which shows it again instead of measuring.
struct ImportedDrive {
    std::string drive;
    std::shared_ptr<const DirTree> tree;
};
extern ImportedDrive imported_drive;

// The first drive letter from D: that no file system holds, for an import; 0 when none.
char free_drive_letter(void);
