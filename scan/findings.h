// What a scan finds beside the tree: the largest files of the drive and the sums per file type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/scan.h"

const size_t kLargestKept = 1000;  // files in the list of the largest
const size_t kTypesKept = 10000;   // types summed on their own; the rest in one row
const size_t kExtensionMax = 32;   // a longer "extension" is none

// One of the largest files.
struct LargeFile {
    std::string name;      // the file's name, program form
    const DirNode* dir;    // its directory, in `tree` of the findings that hold it
    std::string dir_path;  // that directory's path, program form
    uint64_t bytes;
    uint64_t alloc;
    int64_t mtime;  // seconds since 1970
};

// The files of one type: the lower-cased extension, "" for none, or the row of the rest.
struct FileType {
    std::string extension;
    uint64_t bytes;
    uint64_t alloc;
    uint64_t files;
    bool rest;  // the "andere" row: types past kTypesKept
};

struct ScanFindings {
    std::shared_ptr<const DirTree> tree;  // keeps the nodes of `largest` alive
    std::vector<LargeFile> largest;       // biggest allocation first, then bytes, then path
    std::vector<FileType> types;          // biggest allocation first; the rest row last
};

// The findings of the tree last published; null before the first scan and for an imported
// or saved tree. Written: messen; read: the dialogs and the batch list.
std::shared_ptr<const ScanFindings> load_findings(void);
void publish_findings(std::shared_ptr<const ScanFindings> findings);

// Publishes the tree without the file `name` of the directory `dir` (removed from the disk): the
// directory and its ancestors lose its bytes, allocation and count, and the file leaves the
// largest files and its type's sums. Its figures are those the largest files hold. 0;
// ERROR_FILE_NOT_FOUND when it is not among them or its directory not in the tree;
// ERROR_ACCESS_DENIED for a tree read from a file.
APIRET take_out_file(const std::string& dir, const std::string& name);
// The findings after the directory `dir` (program form) was measured again: its files in the
// largest ones replaced by those of `found_again` (null: it had gone), each file's
// directory found in `tree`. A full list ends at its former smallest file, since the files
// past it were never kept. The type sums stay those of the scan. Null stays null.
std::shared_ptr<const ScanFindings> findings_with_subtree(
    const std::shared_ptr<const ScanFindings>& old, const std::string& dir,
    const ScanFindings* found_again, const std::shared_ptr<const DirTree>& tree);
// findings_with_subtree on the published findings and tree, in one step against other writers.
void publish_subtree_findings(const std::string& dir, const ScanFindings* found_again);

// The type of a file name: its extension lower-cased (ASCII), "" when it has none (no dot, a
// dot only at the start or the end, or more than kExtensionMax bytes after the last dot).
std::string extension_of(const char* name, size_t len);

// A type as the dialog and the pie name it: its extension, "(ohne)" for none, "andere" for the
// rest.
std::string type_label(const FileType& type);
