// The scanner as the rest of the program sees it: the measured tree, the measuring thread and
// the figures of one directory.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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

// Scans `path` and everything below it, depth first, children in directory order; adds each
// counted file to scanned_bytes and posts sem_pfad_gefunden when the percentage changes.
// Returns the new tree, or null when the root node could not be made or the thread was
// asked to stop (a stopped scan leaves nothing behind). Walks with scan_threads_for(path)
// threads: one walks on the calling thread alone, more list directories in parallel.
DirNode* Pfad_Lesen(const char* path);

// Frees a tree of any depth; accepts null.
void free_tree(DirNode* root);

// Threads of a scan; 0 = the program's own choice (one per core, more while a cold cache is
// read, one on a rotating disk). KARU3_SCAN_THREADS overrides it.
extern std::atomic<ULONG> Scan_Threads;
// Milliseconds a directory's search may stay silent before the parallel walk gives it up.
extern std::atomic<ULONG> Scan_Dir_Limit;

// A completed scan as the readers share it; the nodes go with the last reader (blocks that
// another tree shares stay with that one). A tree read from a file is read-only: nothing of
// it is measured again or removed.
struct DirTree {
    DirNode* root;
    bool read_only;
    explicit DirTree(DirNode* scanned, bool from_file = false) : root(scanned), read_only(from_file)
    {
    }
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
        std::lock_guard<std::mutex> editing(edit_lock_);
        std::lock_guard<std::mutex> hold(lock_);
        tree_.swap(tree);
        return tree;
    }
    void store(std::shared_ptr<const DirTree> tree) { exchange(std::move(tree)); }
    // Publishes the tree that change(current) makes (null: none, and nothing changes). Edits
    // and scans are published one after another, so no edit builds on a tree already gone.
    // False when there was no tree or no new one.
    template <class Change>
    bool edit(Change change)
    {
        std::lock_guard<std::mutex> editing(edit_lock_);
        std::shared_ptr<const DirTree> now = load();
        DirTree* changed = now ? change(*now) : nullptr;
        if (!changed) return false;
        std::shared_ptr<const DirTree> tree(changed);
        {
            std::lock_guard<std::mutex> hold(lock_);
            tree_.swap(tree);
        }
        return true;  // the old tree goes here, outside both locks, unless a reader has it
    }

  private:
    mutable std::mutex edit_lock_;  // taken before lock_
    mutable std::mutex lock_;
    std::shared_ptr<const DirTree> tree_;
};
extern PublishedTree tree_root;

// The node of `path` in the tree below `root`, walked by path components: the exact spelling
// wins, else the first node in pre-order whose path matches ignoring ASCII case. Fills
// *full_path (when given) with the node's path as stored, and *chain (when given) with the
// nodes from the root down to it. Null when the path is not there.
const DirNode* find_node(const char* path, const DirNode* root, std::string* full_path,
                         std::vector<const DirNode*>* chain = nullptr);

// A new tree that shares every untouched block with the tree below `root`: the node at `path`
// takes the figures and children of `measured` (a tree of that path, taken over), or is taken
// out when measured is null; every ancestor's figures are corrected. The cost is the path's
// length times the fan-out on it. Null (measured freed) when the path is not in the tree,
// when the root would be taken out, or without memory.
DirNode* graft_tree(const DirNode* root, const char* path, DirNode* measured);

// Publishes the tree without the directory `path` (removed from the disk): the entry goes and
// its ancestors lose its figures at once, without a scan. 0; ERROR_PATH_NOT_FOUND when it is
// not in the tree (or is its root); ERROR_ACCESS_DENIED for a tree read from a file. *dirs and
// *files (when given) say what went: the directory with those below it, and their files.
APIRET take_out(const std::string& path, uint64_t* dirs = nullptr, uint64_t* files = nullptr);

// Whether the published tree is one read from a file (an import or a saved scan).
bool tree_read_only(void);

// Asks messen to measure the directory `path` of the published tree again (posts sem_messen).
void ask_measure_again(const std::string& path);

// Measures the directory `path` again with all the scanner's threads, the progress against
// its former allocation, and publishes the tree with it replaced; a directory that has gone
// is taken out. 0; ERROR_PATH_NOT_FOUND when it is not in the tree; ERROR_ACCESS_DENIED for
// a tree read from a file; ERROR_INTERRUPT when the thread was asked to stop. messen's thread.
APIRET measure_again(const std::string& path);

// One line of figures handed out by liefere_Ausgabedaten: entry 0 is the directory itself,
// entries 1..n-1 its subdirectories in directory order. The chart fills the text fields.
struct DirEntry {
    std::string name;  // full path in the program's form, "C:\usr\share"
    uint64_t own_alloc;
    uint64_t own_bytes;
    uint64_t tree_alloc;
    uint64_t tree_bytes;
    LONG name_width;
    char size_text[16];
    char percent_text[16];
    LONG size_width;
    LONG percent_width;
    char change_text[16];  // the change since the baseline, "" without one
    LONG change_width;
    uint64_t own_files;
    uint64_t tree_files;
};

// Fills *array with a new DirEntry[count] (free it with delete[]) and returns the count;
// 0 and no array when the path is not in the last completed scan.
LONG liefere_Ausgabedaten(const char* path, LONG* count, DirEntry** array);

// The directory `path` of the last completed scan where it lies in the tree, for readers of
// a huge directory that would rather not copy its entries: entry 0 is the directory, entry i
// its child i - 1, as liefere_Ausgabedaten hands them out. `tree` keeps the node alive.
struct DirView {
    std::shared_ptr<const DirTree> tree;
    const DirNode* node = nullptr;
    std::string path;  // its full path as stored
    const DirNode& entry(LONG i) const { return i ? node->children[i - 1] : *node; }
    // The full path of entry i.
    std::string entry_path(LONG i) const;
};
// Fills *view and returns the count of entries, with liefere_Ausgabedaten's trace lines; 0
// (and no node) when the path is not in the last completed scan.
LONG view_Ausgabedaten(const char* path, DirView* view);

// What a whole scan has measured so far of the directory shown when it began (the drive's
// root when that lies elsewhere): a copy the walk publishes at most twice a second, laid out as
// liefere_Ausgabedaten hands it out; entries not yet walked have zero figures. 0 and no array
// when no scan runs or the copy is of another directory.
LONG provisional_Ausgabedaten(const char* path, LONG* count, DirEntry** array);
// Changes with every copy published; the walk posts sem_pfad_gefunden then.
uint32_t provisional_generation(void);

// The measuring thread; started by init_thread with &thread_args.
void messen(void* args);
// 1 while messen is inside a scan; stop_threads waits a moment for it.
extern std::atomic<int> messen_scanning;
