// The directory tree scanner: one node per directory, listed one directory at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/base.h"

// One measured directory. A node holds only its own last name component; the full path is
// rebuilt from the components on the way down. Nothing is kept per file.
struct DirNode {
    const char* name;     // last component; for the root the scanned path, "C:"
    DirNode* children;    // child_count nodes in directory order, one block with their names
    uint64_t own_alloc;   // allocated bytes of the files directly in this directory
    uint64_t own_bytes;   // file bytes of those files
    uint64_t tree_alloc;  // allocated bytes of this directory and everything below it
    uint64_t tree_bytes;
    uint64_t own_files;
    uint64_t tree_files;
    uint32_t child_count;  // subdirectories
    uint32_t scan_state;   // the parallel walk's listing state while the tree is built
};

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
APIRET list_directory(const char* path, DirNode* node, std::vector<LinkedFile>* linked,
                      HDIR* search, void* buffer);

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

// Scans `path` and everything below it, depth first, children in directory order; adds each
// counted file to scanned_bytes and posts sem_pfad_gefunden when the percentage changes.
// Returns the new tree, or null when the root node could not be made or the thread was
// asked to stop (a stopped scan leaves nothing behind). Walks with scan_thread_count(path)
// threads: one walks on the calling thread alone, more list directories in parallel.
DirNode* Pfad_Lesen(const char* path);

// The walk on the calling thread alone.
DirNode* walk_tree(const char* path);

// The walk with `threads` listing threads; the calling thread replays their listings in walk
// order, so the tree, the trace lines and the progress are those of walk_tree. A directory
// whose search stays silent for Scan_Dir_Limit ms is given up: traced with ERROR_TIMEOUT,
// zero figures, no children; its thread is replaced and the scan goes on.
DirNode* walk_tree_parallel(const char* path, unsigned threads);

// Threads of a scan; 0 = one per core (at least two). KARU3_SCAN_THREADS overrides it.
extern std::atomic<ULONG> Scan_Threads;
// Milliseconds a directory's search may stay silent before the parallel walk gives it up.
extern std::atomic<ULONG> Scan_Dir_Limit;
// Threads for a scan of `path`: KARU3_SCAN_THREADS, else Scan_Threads, else the cores;
// at most 4 on a network drive.
unsigned scan_thread_count(const char* path);

// Used bytes of a drive (0 = current, 1 = A: .. 26 = Z:); 0 when the query fails.
uint64_t drive_used_bytes(ULONG disk);

// Frees a tree of any depth; accepts null.
void free_tree(DirNode* root);

// The percentage of `seen` in `used` in integers (100 when used is 0), at most 65535.
USHORT progress_of(uint64_t seen, uint64_t used);

// Sets progress_percent from scanned_bytes and drive_used, posting sem_pfad_gefunden when it
// changed; once for every directory the walk enters.
void note_progress(void);

// Adds the tree figures of a walked child to its parent's.
void add_subtree(DirNode* parent, const DirNode* child);

// A node for the scanned path itself (its name is kept with it); null without memory.
DirNode* new_root(const char* path);

// The value of progress_percent at the last post of sem_pfad_gefunden; scan thread only.
extern USHORT progress_posted;

// A completed scan as the readers share it; the nodes go with the last reader.
struct DirTree {
    DirNode* root;
    explicit DirTree(DirNode* scanned) : root(scanned) {}
    DirTree(const DirTree&) = delete;
    DirTree& operator=(const DirTree&) = delete;
    ~DirTree() { free_tree(root); }
};

// The last completed scan; empty until the first. Written: messen; read: liefere_Ausgabedaten.
// A reader loads it once and keeps that tree alive while it walks it. The lock guards only
// the copy of the pointer, never a walk; an old tree is freed outside it, by its last reader.
class PublishedTree {
  public:
    std::shared_ptr<const DirTree> load() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return tree_;
    }
    std::shared_ptr<const DirTree> exchange(std::shared_ptr<const DirTree> tree)
    {
        std::lock_guard<std::mutex> hold(lock_);
        tree_.swap(tree);
        return tree;
    }
    void store(std::shared_ptr<const DirTree> tree) { exchange(std::move(tree)); }

  private:
    mutable std::mutex lock_;
    std::shared_ptr<const DirTree> tree_;
};
extern PublishedTree tree_root;

// The node of `path` in the tree below `root`, walked by path components: the exact spelling
// wins, else the first node in pre-order whose path matches ignoring ASCII case. Fills
// *full_path (when given) with the node's path as stored. Null when the path is not there.
const DirNode* find_node(const char* path, const DirNode* root, std::string* full_path);

// 1 while messen is inside a scan; stop_threads waits a moment for it.
extern std::atomic<int> messen_scanning;
