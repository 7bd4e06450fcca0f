// What the scanner's files share: listing one directory, the two walks, progress, and memory
// running out while a tree is built.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/base.h"
#include "scan/findings.h"
#include "scan/scan.h"

// ---- Listing one directory (scanner.cpp) ----------------------------------------------------

struct ListingShares;

// A file with several names, counted at the first of its names that the walk reaches.
struct LinkedFile {
    uint64_t device;
    uint64_t inode;
    uint64_t alloc;
    uint64_t bytes;
    std::string type;  // its extension, for the type sums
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
                      HDIR* search, void* buffer, const WalkWatch* watch = nullptr,
                      ListingShares* shares = nullptr);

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
    const WalkWatch* watch;   // shown every file listed, or null
    DirNode* home = nullptr;  // the tree's node of the directory, when not the one listed into
    ListingShares* shares = nullptr;  // the thread's for its walk; null: this listing's own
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
    // True ends the walk as a stop would (its output is gone, say); null: never.
    bool (*failed)(void* context);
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
uint64_t count_links(DirNode* node, const std::vector<LinkedFile>& linked, LinkSet* seen,
                     ListingShares* shares);
// One name of a file with several names: a file of the node, its bytes only at the first name.
void add_linked(DirNode* node, const LinkedFile& file, bool first, ListingShares* shares);

// ---- What a scan leaves out (exclude.cpp) ----------------------------------------------------

// One pattern that is not a plain name. A match must end with `tail` (the bytes after the
// last special character) and hold `run` (the longest plain run outside brackets), and a path
// pattern has as many slashes as the paths it matches: fnmatch is asked only when all hold.
struct ExcludeRule {
    std::string glob;
    std::string tail;
    std::string run;
    uint32_t slashes;  // of a path pattern; ~0u for a name pattern
    bool dir_only;     // written with a trailing slash
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The patterns of one kind (names, or paths below the drive's root), sorted for speed.
struct ExcludeRules {
    std::unordered_map<std::string, bool, TextHash, std::equal_to<>> plain;  // value: dirs only
    std::vector<ExcludeRule> by_last[256];  // by the last byte of their tail
    std::vector<ExcludeRule> any;           // patterns that end in a special character
    bool empty = true;
    uint64_t depths = 0;  // bit n: a pattern with n slashes (63: that many or more)
    void add(const std::string& glob, bool dir_only, uint32_t slashes);
    // Whether a text ending in `last` with that many slashes can match at all.
    bool could(unsigned char last, uint32_t slashes) const;
    bool match(const char* text, size_t len, uint32_t slashes, bool dir) const;
};

struct Exclusions {
    ExcludeRules names;
    ExcludeRules paths;
    bool caches = false;
};

// The exclusions of the running scan; null when nothing is left out. Set by ExcludeScope
// before the walk; each listing holds the set it started with.
std::shared_ptr<const Exclusions> walk_exclusions(void);

// For the time of one scan: the stored patterns, the run's and the cache switch in force.
// The counts of what was left out start at 0.
struct ExcludeScope {
    ExcludeScope();
    ~ExcludeScope();
};

// Directories and files the running scan has left out so far.
extern std::atomic<uint64_t> walk_left_dirs;
extern std::atomic<uint64_t> walk_left_files;

// What a listing needs to match its entries: the directory's path below the drive's root as
// patterns see it ("usr/share"), made on first use.
struct ExcludeProbe {
    ExcludeProbe(const Exclusions* exclusions, const char* dir) : ex(exclusions), path(dir) {}
    const Exclusions* ex;
    const char* path;  // the directory, program form
    bool have_rel = false;
    std::string rel;
    uint32_t rel_slashes = 0;
    std::string text;  // scratch
};

// Whether the entry `name` (program form) of the probe's directory is left out.
bool left_out(ExcludeProbe* probe, const char* name, size_t len, bool dir);

// ---- What the walk finds beside the tree (findings.cpp) ----------------------------------

struct FindingsSink;

// What one listing found, handed to the scan's sink in one go when the listing ends, so the
// shared lock is taken once per directory.
struct ListingFinds {
    struct Candidate {
        std::string name;
        uint64_t bytes, alloc;
        int64_t mtime;
        uint64_t device, inode;  // inode 0: a file with one name
    };
    std::vector<Candidate> large;  // files that may be among the largest
    std::unordered_map<std::string, FileType, TextHash, std::equal_to<>> types;
    FileType* last = nullptr;  // in `types`: the sum of the last file's type
};

// The sink of the running scan; null when nothing is collected. Each listing holds the sink
// it started with.
std::shared_ptr<FindingsSink> walk_findings(void);
// A file of a listing: a candidate when it is bigger than the smallest kept, and its type.
// `counted` is false for a file with several names, whose bytes count_links adds.
void note_file(FindingsSink* sink, ListingFinds* finds, const FILEFINDBUF3* found, bool counted);
// Hands a listing's candidates to the sink, and the types once a few hundred have gathered;
// `dir` is the node the directory's files belong to.
void hand_in(FindingsSink* sink, ListingFinds* finds, const DirNode* dir);
// Hands the types gathered so far to the sink.
void hand_in_types(FindingsSink* sink, ListingFinds* finds);

// What a thread's listings share for one walk: the scan's exclusions and sink, taken once
// (not per directory, where every thread would touch their counts), and the finds gathered
// since the last hand-in, handed in at the end.
struct ListingShares {
    ListingShares();
    ~ListingShares();
    std::shared_ptr<const Exclusions> exclusions;
    std::shared_ptr<FindingsSink> sink;
    ListingFinds finds;
};
// The bytes of a file with several names, at its first name, in the walk's own type sums.
void note_linked_bytes(ListingShares* shares, const LinkedFile& file);

// Publishes the findings after the published tree went from `was` to `now` by taking out the
// directory `path` (file null) or the file `file` in it: the files that went leave the largest,
// a removed file its type's sums too. Findings of `was` move to `now`; older ones stay with
// their own tree.
void findings_after_take_out(const std::shared_ptr<const DirTree>& was,
                             const std::shared_ptr<const DirTree>& now, const std::string& path,
                             const char* file);

// For the time of one scan: the largest files and the type sums are collected.
struct FindingsScope {
    FindingsScope();
    ~FindingsScope();
    // The findings, their files' directories named as in `tree`.
    std::shared_ptr<ScanFindings> take(const std::shared_ptr<const DirTree>& tree);
    // The same for a walk of one directory, named below `root`; no tree is held.
    std::shared_ptr<ScanFindings> take_below(const DirNode* root);
};

// ---- The walks (scanner.cpp, parallel.cpp) --------------------------------------------------

// The walk on the calling thread alone; with a watch, shown to it as it goes.
DirNode* walk_tree(const char* path, const WalkWatch* watch = nullptr);

// The walk with `threads` listing threads; the calling thread replays their listings in walk
// order, so the tree, the trace lines and the progress are those of walk_tree. A directory
// whose search stays silent for Scan_Dir_Limit ms is given up: traced with ERROR_TIMEOUT,
// zero figures, no children; its thread is replaced and the scan goes on. With `most` above
// `threads`, `threads` start with the walk and the others only once it is seen to wait on
// reads from the device.
DirNode* walk_tree_parallel(const char* path, unsigned threads, unsigned most = 0);

// ---- The shown directory's figures while a whole scan runs (provisional.cpp) ----------------

// What the walk keeps to publish them: it finds the directory on its way down by its path's
// components and publishes once it is listed, then as its subdirectories complete, at most
// every kProvisionalMs.
struct ProvisionalWalk {
    std::string path;                // the directory, program form
    std::vector<std::string> parts;  // its components below the scanned path
    size_t on_chain = 0;             // frames from the root on the way to it
    size_t depth = 0;                // its frame, once entered
    const DirNode* node = nullptr;   // entered and not yet complete
    bool done = false;
    bool pending = false;  // a subdirectory completed since the last copy
    uint32_t ticks = 0;
    int64_t due = 0;
    // The walk's state: how many of its subdirectories are complete, and the figures so far
    // of the one being walked (false when none is); `entering`: a directory is being waited
    // for that is not yet on the walk's stack.
    std::function<uint32_t(bool entering, DirNode* partial, bool* walking)> progress;
};

const int64_t kProvisionalMs = 500;

// An entry with the node's figures and the full path `name`.
void fill_entry(DirEntry* entry, const DirNode* node, std::string name);

// The running whole scan's, or null; the walking thread's alone.
ProvisionalWalk* provisional_walk(void);
// The walk entered the node of frame `depth` (0: the root).
void provisional_enter(ProvisionalWalk* p, size_t depth, const DirNode* node);
// The walk left the frame `depth` (its subtree complete), but not the root's.
void provisional_leave(ProvisionalWalk* p, size_t depth);
// Publishes when a copy is pending and due; while the walk waits.
void provisional_tick(ProvisionalWalk* p, bool entering);

// ProvisionalWalk::progress over a walk's frames (each with its node and the next child to
// enter), the shown directory at frame `depth`.
template <class Frames>
uint32_t walk_progress(const Frames& frames, size_t depth, bool entering, DirNode* partial,
                       bool* walking)
{
    uint32_t next = frames[depth].next;
    // The directory being entered is not on the stack, and its figures are not yet there.
    bool below = frames.size() > depth + 1;
    *walking = below;
    if (!below) return entering ? next - 1 : next;
    const DirNode* top = frames[depth + 1].node;
    partial->own_alloc = top->own_alloc;
    partial->own_bytes = top->own_bytes;
    partial->own_files = top->own_files;
    for (size_t i = depth + 1; i < frames.size(); ++i) {
        partial->tree_alloc += frames[i].node->tree_alloc;
        partial->tree_bytes += frames[i].node->tree_bytes;
        partial->tree_files += frames[i].node->tree_files;
    }
    return next - 1;
}

// For the time of one whole scan of `scanned` while `shown` is on screen; takes the copy
// away at its end.
struct ProvisionalScope {
    ProvisionalScope(const std::string& scanned, const std::string& shown);
    ~ProvisionalScope();
};

// ---- The thread count (threads.cpp) ---------------------------------------------------------

enum DriveKind { DRIVE_LOCAL, DRIVE_ROTATING, DRIVE_NETWORK };

// The listing threads a scan starts with, and how many it may take while it waits on reads
// from the device (a cold cache).
struct ScanThreads {
    unsigned start;
    unsigned most;
};

const ULONG kMostScanThreads = 256;
// Measured on a cold cache: 60 to 130 threads keep a solid-state or virtual disk busiest.
const ULONG kColdScanThreads = 64;

// The rule: `wanted` threads (0 = the program's own choice) on `cores` cores. A count that
// was asked for is kept (at most 4 on a network drive); the own choice is one per core
// (at least 2) growing to 4 per core (64 to 256) on a cold cache, one on a rotating disk,
// and one per core up to 4 on a network drive.
ScanThreads scan_threads_rule(ULONG wanted, ULONG cores, DriveKind kind);

// The rule for a scan of `path`: KARU3_SCAN_THREADS, else Scan_Threads; the cores; the drive.
ScanThreads scan_threads_for(const char* path);

// Adds the tree figures of a walked child to its parent's.
void add_subtree(DirNode* parent, const DirNode* child);

// One block of `count` zero-figured nodes and, behind them, their names (`names` holds each
// with its NUL), as a listing stores a directory's children; null without memory.
DirNode* child_block(const std::string& names, uint32_t count);

// Child blocks are shared between trees: each parent node that points at one holds it.
// A new block has one holder. retain_block adds one; release_block drops one and frees the
// block, and below it every block that loses its last holder, when none is left. Null is none.
// The count lies behind the last node's name: a block's names are never pointed elsewhere.
void retain_block(DirNode* children, uint32_t count);
void release_block(DirNode* children, uint32_t count);

// A node for the scanned path itself (its name is kept with it); null without memory.
DirNode* new_root(const char* path);

// ---- Progress (scanner.cpp) -----------------------------------------------------------------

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
