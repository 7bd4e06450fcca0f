// What the scanner's files share: listing one directory, the two walks, progress, and memory
// running out while a tree is built.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/base.h"
#include "scan/scan.h"

// ---- Listing one directory (scanner.cpp) ----------------------------------------------------

// A file with several names, counted at the first of its names that the walk reaches.
struct LinkedFile {
    uint64_t device;
    uint64_t inode;
    uint64_t alloc;
    uint64_t bytes;
};

struct FileIdHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& id) const
    {
        return std::hash<uint64_t>()(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
    }
};
// The files with several names already counted in this scan, by device and inode.
typedef std::unordered_set<std::pair<uint64_t, uint64_t>, FileIdHash> LinkSet;

// Lists the directory `path` (program form, no trailing backslash) into `node`: the figures of
// its own files (own and tree figures alike) and node->children, one zero-figured node per
// subdirectory in directory order. A file with several names is not counted here but added
// to *linked, for count_links in walk order. When `search` is given and the directory has
// subdirectories, its search stays open in *search (close it with DosFindClose once they are
// done: the platform opens them relative to it); else it is closed here. Returns 0, also after
// a search error (traced, the node keeps what was counted); ERROR_INTERRUPT when the thread was
// asked to stop; ERROR_NOT_ENOUGH_MEMORY when the children could not be stored (the process
// ends).
// `buffer` takes the search's entries: kFindBuffer bytes, 8-byte aligned.
// Touches nothing shared but scanned_bytes, so directories may be listed on several threads.
struct WalkWatch;
APIRET list_directory(const char* path, DirNode* node, std::vector<LinkedFile>* linked,
                      HDIR* search, void* buffer, const WalkWatch* watch = nullptr);

// Room for many entries per call: one search call hands out a whole batch.
const ULONG kFindBuffer = 64 * 1024;

// What one listing met beside the node's figures, for a walk that replays it later.
struct Listing {
    std::vector<LinkedFile>* linked;  // files with several names, left to count_links
    APIRET failed;                    // the search error (not yet traced), 0 when none
    uint64_t scanned;                 // allocated bytes counted (the files with one name)
    const std::atomic<bool>* stop;    // the stop to look at; null: the thread's own
    std::atomic<int64_t>* answered;   // set to steady_ms() at each answer of the search, or null
    void* buffer;                     // for the search's entries
    ULONG buffer_size;
    const WalkWatch* watch;  // shown every file listed, or null
};

// Sees a one-thread walk as it goes, in walk order: each directory as it is entered (before
// its listing, with its path), each file of its listing, each directory when everything
// below it is done (its figures complete). Nothing of it is kept by the walk.
struct FILEFINDBUF3;
struct WalkWatch {
    void* context;
    void (*entered)(void* context, const char* path, const DirNode* node);
    void (*file)(void* context, const FILEFINDBUF3* found);
    void (*left)(void* context, const DirNode* node);
};

// list_directory without its side effects: fills *listing instead of tracing a failure and
// adding to scanned_bytes. Returns 0, ERROR_INTERRUPT or ERROR_NOT_ENOUGH_MEMORY.
APIRET list_into(const char* path, DirNode* node, Listing* listing, HDIR* search);

// Traces a directory that could not be searched (with code rc) and beeps.
void search_failed(APIRET rc);

// Milliseconds of a steady clock.
int64_t steady_ms(void);

// Counts the files of `linked` found in `node`: bytes at the first name of a file in this
// scan, 0 bytes at its other names (each still a file). Returns the allocated bytes counted.
uint64_t count_links(DirNode* node, const std::vector<LinkedFile>& linked, LinkSet* seen);

// ---- The walks (scanner.cpp, parallel.cpp) --------------------------------------------------

// The walk on the calling thread alone; with a watch, shown to it as it goes.
DirNode* walk_tree(const char* path, const WalkWatch* watch = nullptr);

// The walk with `threads` listing threads; the calling thread replays their listings in walk
// order, so the tree, the trace lines and the progress are those of walk_tree. A directory
// whose search stays silent for Scan_Dir_Limit ms is given up: traced with ERROR_TIMEOUT,
// zero figures, no children; its thread is replaced and the scan goes on.
DirNode* walk_tree_parallel(const char* path, unsigned threads);

// Threads for a scan of `path`: KARU3_SCAN_THREADS, else Scan_Threads, else the cores;
// at most 4 on a network drive.
unsigned scan_thread_count(const char* path);

// Adds the tree figures of a walked child to its parent's.
void add_subtree(DirNode* parent, const DirNode* child);

// One block of `count` zero-figured nodes and, behind them, their names (`names` holds each
// with its NUL), as a listing stores a directory's children; null without memory.
DirNode* child_block(const std::string& names, uint32_t count);

// A node for the scanned path itself (its name is kept with it); null without memory.
DirNode* new_root(const char* path);

// ---- Progress (scanner.cpp, lesedir.cpp) ----------------------------------------------------

// Used bytes of a drive (0 = current, 1 = A: .. 26 = Z:); 0 when the query fails.
uint64_t drive_used_bytes(ULONG disk);

// The percentage of `seen` in `used` in integers (100 when used is 0), at most 65535.
USHORT progress_of(uint64_t seen, uint64_t used);

// Sets progress_percent from scanned_bytes and drive_used, posting sem_pfad_gefunden when it
// changed; once for every directory the walk enters.
void note_progress(void);

// The value of progress_percent at the last post of sem_pfad_gefunden; scan thread only.
extern USHORT progress_posted;

// ---- Memory running out while a tree is built (memory.cpp) ---------------------------------

// Held by a thread while it builds a tree: memory running out then ends the process in order
// with code 1, as a failed child block does. While any thread holds one, a thread beside the
// scan that finds no memory gets the reserve and the scan ends the run.
struct TreeBuilding {
    TreeBuilding();
    ~TreeBuilding();
};

// Ends the run for want of memory: the trace, a line on stderr, exit 1 from the window thread.
// Returns ERROR_NOT_ENOUGH_MEMORY only in theory.
APIRET out_of_memory(void);

// True once memory has run out anywhere during the scan; the scan goes no further then.
bool memory_gone(void);
