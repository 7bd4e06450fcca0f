// Scans that last: each completed scan of a drive kept in a compact file of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base.h"

struct DirNode;
struct DirTree;

// At most this many per drive, and this many bytes in all; the oldest go first.
const size_t kSavedPerDrive = 10;
const uint64_t kSavedBytes = 200ull << 20;

// The directory of the saved scans: $XDG_STATE_HOME/karu3/scans.
std::string saved_scans_dir(void);

struct SavedScan {
    std::string file;  // full name
    int64_t time;      // when the scan ended, seconds since 1970
    uint64_t bytes;    // size of the file
};
// The saved scans of the drive whose directory is `host_root`, oldest first.
std::vector<SavedScan> saved_scans_of(const std::string& host_root);

// Writes the tree as a saved scan of `host_root` taken at `time` (under a temporary name,
// renamed when whole), then drops the oldest beyond the limits. Returns 0 or an error code.
APIRET save_scan(const DirNode* root, const std::string& host_root, int64_t time);

// Reads a saved scan into a tree whose root is named `drive`; null with *error saying why
// (a foreign or corrupt file). *host_root and *time, when given, receive what it says of itself.
DirNode* load_scan(const std::string& file, const char* drive, std::string* error,
                   std::string* host_root = nullptr, int64_t* time = nullptr);

// A saved scan that cannot be read is set aside (renamed to FILE.bad) with one line on stderr.
void set_aside(const std::string& file, const std::string& error);
// load_scan of a file that must be a scan of the drive whose directory is `host_root`: null
// with *error saying why also when it is of another drive.
DirNode* load_drive_scan(const std::string& file, const char* drive, const std::string& host_root,
                         std::string* error, int64_t* time = nullptr);
// The same for one of the drive's saved scans, which is set aside when it does not read.
DirNode* load_saved_scan(const SavedScan& scan, const char* drive, const std::string& host_root,
                         int64_t* time = nullptr);

// The last saved scan of the drive ("T:") read into a tree named so; null when there is none
// that reads (a bad one is set aside). *time receives its time.
DirNode* load_last_scan(const char* drive, int64_t* time);

// The drive's directory ("/srv" for "T:"); empty when the drive has none.
std::string drive_host_root(const char* drive);

// Saving on a thread of its own after messen has published the tree: a tree of `drive`
// taken now. A save still running finishes first. Does nothing when Scan_Save is 0.
void save_scan_later(std::shared_ptr<const DirTree> tree, const std::string& drive);
// Waits for a save still running (at the end of the run).
void wait_for_save(void);
