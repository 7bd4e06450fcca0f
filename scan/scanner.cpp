// The directory tree scanner: listing one directory, the walk on one thread, progress and
// freeing.
#include "scan/scan_private.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/trace.h"

USHORT progress_posted;

static const ULONG kAllEntries =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

void search_failed(APIRET rc)
{
    tracef("Pfad_Lesen", "lesedir", __LINE__, "   Fehler bei dosfind: %ld\n", (long)rc);
    DosBeep(880, 5);
}

int64_t steady_ms(void)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Behind the last name of each child block: how many parent nodes, in all the trees alive,
// hold it. Kept in the block's own padding where it can, so sharing costs a scan nothing.
typedef std::atomic<uint32_t> BlockHolders;

static size_t holders_at(size_t used)
{
    return (used + alignof(BlockHolders) - 1) / alignof(BlockHolders) * alignof(BlockHolders);
}

// The block's count; found from its last name, which always lies in the block itself.
static BlockHolders* holders_of(DirNode* children, uint32_t count)
{
    const char* last = children[count - 1].name;
    size_t used = (size_t)(last - (const char*)children) + std::strlen(last) + 1;
    return (BlockHolders*)((char*)children + holders_at(used));
}

DirNode* child_block(const std::string& names, uint32_t count)
{
    size_t nodes = (size_t)count * sizeof(DirNode);
    size_t at = holders_at(nodes + names.size());
    char* block = (char*)std::calloc(1, at + sizeof(BlockHolders));
    if (!block) return nullptr;
    std::memcpy(block + nodes, names.data(), names.size());
    new (block + at) BlockHolders{1};
    DirNode* children = (DirNode*)block;
    const char* name = block + nodes;
    for (uint32_t i = 0; i < count; ++i) {
        children[i].name = name;
        name += std::strlen(name) + 1;
    }
    return children;
}

// Gives the node one block holding its child nodes and, behind them, their names.
static APIRET store_children(DirNode* node, const std::string& names, uint32_t count)
{
    if (count == 0) return NO_ERROR;
    DirNode* children = child_block(names, count);
    if (!children) return out_of_memory();
    node->children = children;
    node->child_count = count;
    return NO_ERROR;
}

// A listing thread of the parallel walk is stopped through its walk's flag alone; nobody
// kills it by its thread id.
static bool stopped(const Listing* listing)
{
    const WalkWatch* watch = listing->watch;
    if (watch && watch->failed && watch->failed(watch->context)) return true;
    if (listing->stop) return listing->stop->load(std::memory_order_relaxed);
    return DosQueryThreadStop();
}

static void answered(Listing* listing)
{
    if (listing->answered) listing->answered->store(steady_ms(), std::memory_order_relaxed);
}

APIRET list_into(const char* path, DirNode* node, Listing* listing, HDIR* search)
{
    // Once memory has run out, no listing begins: what is left goes to the run's end.
    if (memory_gone()) return out_of_memory();
    void* buffer = listing->buffer;
    ULONG size = listing->buffer_size;
    std::string pattern = path;
    pattern += "\\*.*";
    HDIR dir = HDIR_CREATE;
    ULONG n = ~0u;
    APIRET rc = DosFindFirst(pattern.c_str(), &dir, kAllEntries, buffer, size, &n, FIL_STANDARD);
    answered(listing);
    bool open = rc == NO_ERROR;
    if (stopped(listing)) {
        if (open) DosFindClose(dir);
        return ERROR_INTERRUPT;
    }
    if (rc != NO_ERROR) {
        if (rc != ERROR_NO_MORE_FILES) listing->failed = rc;
        return NO_ERROR;
    }
    std::string names;  // the subdirectories' names, each with its NUL
    uint32_t subdirs = 0;
    std::optional<ListingShares> own;
    ListingShares* shares = listing->shares ? listing->shares : &own.emplace();
    ExcludeProbe probe(shares->exclusions.get(), path);
    FindingsSink* sink = shares->sink.get();
    ListingFinds& finds = shares->finds;
    uint64_t left_dirs = 0, left_files = 0;
    while (rc == NO_ERROR) {
        const char* at = (const char*)buffer;
        for (ULONG i = 0; i < n; ++i) {
            const FILEFINDBUF3* found = (const FILEFINDBUF3*)at;
            at += found->oNextEntryOffset;
            if (stopped(listing)) {
                rc = ERROR_INTERRUPT;
                break;
            }
            const char* name = found->achName;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            bool dir = found->attrFile & FILE_DIRECTORY;
            // Left out counts nowhere: a directory is not entered, a file not counted.
            if (probe.ex && left_out(&probe, name, found->cchName, dir)) {
                ++(dir ? left_dirs : left_files);
                continue;
            }
            if (dir) {
                names.append(name, std::strlen(name) + 1);
                ++subdirs;
                continue;
            }
            if (listing->watch) listing->watch->file(listing->watch->context, found);
            if (sink) note_file(sink, &finds, found, found->cLinks <= 1);
            if (found->cLinks > 1) {
                listing->linked->push_back(
                    {found->idDevice, found->idFile, found->cbFileAlloc, found->cbFile,
                     sink ? extension_of(name, found->cchName) : std::string()});
            } else {
                node->own_alloc += found->cbFileAlloc;
                node->own_bytes += found->cbFile;
                node->own_files += 1;
                listing->scanned += found->cbFileAlloc;
            }
        }
        if (rc != NO_ERROR) break;
        n = ~0u;
        rc = DosFindNext(dir, buffer, size, &n);
        answered(listing);
    }
    if (rc == ERROR_NO_MORE_FILES) rc = NO_ERROR;
    if (sink) hand_in(sink, &finds, listing->home ? listing->home : node);
    if (left_dirs) walk_left_dirs += left_dirs;
    if (left_files) walk_left_files += left_files;
    if (rc == ERROR_INTERRUPT || stopped(listing)) {
        DosFindClose(dir);
        return ERROR_INTERRUPT;
    }
    // A listing cut short keeps what it counted; the error was the directory's, not the scan's.
    if (rc != NO_ERROR) listing->failed = rc;
    node->tree_alloc = node->own_alloc;
    node->tree_bytes = node->own_bytes;
    node->tree_files = node->own_files;
    APIRET stored = store_children(node, names, subdirs);
    // An open search lets the subdirectories be opened relative to this one.
    if (search && stored == NO_ERROR && subdirs > 0)
        *search = dir;
    else
        DosFindClose(dir);
    return stored;
}

APIRET list_directory(const char* path, DirNode* node, std::vector<LinkedFile>* linked,
                      HDIR* search, void* buffer, const WalkWatch* watch, ListingShares* shares)
{
    Listing listing = {linked, 0, 0, nullptr, nullptr, buffer, kFindBuffer, watch};
    listing.shares = shares;
    APIRET rc = list_into(path, node, &listing, search);
    if (rc == ERROR_INTERRUPT) return rc;
    if (listing.failed) search_failed(listing.failed);
    scanned_bytes += listing.scanned;
    // A search error stays the directory's: a file system's ENOMEM is not ours to end on.
    return rc;
}

void add_linked(DirNode* node, const LinkedFile& file, bool first, ListingShares* shares)
{
    node->own_files += 1;
    node->tree_files += 1;
    if (!first) return;
    note_linked_bytes(shares, file);
    node->own_alloc += file.alloc;
    node->own_bytes += file.bytes;
    node->tree_alloc += file.alloc;
    node->tree_bytes += file.bytes;
}

uint64_t count_links(DirNode* node, const std::vector<LinkedFile>& linked, LinkSet* seen,
                     ListingShares* shares)
{
    uint64_t counted = 0;
    for (const LinkedFile& file : linked) {
        bool first = seen->insert({file.device, file.inode}).second;
        add_linked(node, file, first, shares);
        if (first) counted += file.alloc;
    }
    return counted;
}

USHORT progress_of(uint64_t seen, uint64_t used)
{
    if (used == 0) return 100;
    unsigned __int128 percent = (unsigned __int128)seen * 100 / used;
    return percent > 0xFFFF ? 0xFFFF : (USHORT)percent;
}

uint64_t drive_used_bytes(ULONG disk)
{
    FSALLOCATE fsa;
    std::memset(&fsa, 0, sizeof fsa);
    if (DosQueryFSInfo(disk, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR) return 0;
    // The blocks kept for root are not in use: the scan finds nothing there.
    if (fsa.cUnitFree > fsa.cUnit) return 0;
    return (uint64_t)fsa.cbSector * fsa.cSectorUnit * (fsa.cUnit - fsa.cUnitFree);
}

// Recomputed once for every directory entered; the progress thread wakes only on a change.
void note_progress(void)
{
    USHORT percent = progress_of(scanned_bytes, drive_used);
    progress_percent = percent;
    if (percent != progress_posted) DosPostEventSem(sem_pfad_gefunden);
    progress_posted = percent;
}

namespace {
// What one walk keeps from directory to directory.
struct Walker {
    std::vector<LinkedFile> linked;
    LinkSet seen;
    std::vector<uint64_t> entries = std::vector<uint64_t>(kFindBuffer / sizeof(uint64_t));
    const WalkWatch* watch = nullptr;
    ListingShares shares;
};
}  // namespace

// Enters one directory: 0, or ERROR_INTERRUPT / ERROR_NOT_ENOUGH_MEMORY, which end the scan.
static APIRET enter(const char* path, DirNode* node, Walker* w, HDIR* search)
{
    note_progress();
    w->linked.clear();
    if (w->watch) w->watch->entered(w->watch->context, path, node);
    APIRET rc =
        list_directory(path, node, &w->linked, search, w->entries.data(), w->watch, &w->shares);
    if (rc == ERROR_INTERRUPT || rc == ERROR_NOT_ENOUGH_MEMORY) return rc;
    scanned_bytes += count_links(node, w->linked, &w->seen, &w->shares);
    return NO_ERROR;
}

namespace {
struct Frame {
    DirNode* node;
    uint32_t next;    // the next child to enter
    size_t path_len;  // length of the node's path in the walk's path buffer
    HDIR search;      // kept open while the subdirectories are walked
};
}  // namespace

void add_subtree(DirNode* parent, const DirNode* child)
{
    parent->tree_alloc += child->tree_alloc;
    parent->tree_bytes += child->tree_bytes;
    parent->tree_files += child->tree_files;
}

DirNode* new_root(const char* path)
{
    size_t len = std::strlen(path);
    DirNode* root = (DirNode*)std::calloc(1, sizeof(DirNode) + len + 1);
    if (!root) return nullptr;
    char* root_name = (char*)(root + 1);
    std::memcpy(root_name, path, len + 1);
    root->name = root_name;
    return root;
}

DirNode* walk_tree(const char* path, const WalkWatch* watch)
{
    TreeBuilding building_here;
    DirNode* root = new_root(path);
    if (!root) return nullptr;

    // The walk keeps its own stack, so no depth of tree can exhaust the thread's.
    std::string current = path;
    Walker walker;
    walker.watch = watch;
    std::vector<Frame> frames;
    HDIR search = HDIR_CREATE;
    APIRET rc = enter(current.c_str(), root, &walker, &search);
    frames.push_back({root, 0, current.size(), search});
    ProvisionalWalk* shown = provisional_walk();
    if (shown) {
        shown->progress = [&frames, shown](bool, DirNode* partial, bool* walking) {
            return walk_progress(frames, shown->depth, false, partial, walking);
        };
        if (rc == NO_ERROR) provisional_enter(shown, 0, root);
    }
    while (rc == NO_ERROR && !frames.empty()) {
        Frame& top = frames.back();
        if (top.next < top.node->child_count) {
            DirNode* child = &top.node->children[top.next++];
            current.resize(top.path_len);
            current += '\\';
            current += child->name;
            search = HDIR_CREATE;
            rc = enter(current.c_str(), child, &walker, &search);
            frames.push_back({child, 0, current.size(), search});
            if (shown && rc == NO_ERROR) provisional_enter(shown, frames.size() - 1, child);
            continue;
        }
        DirNode* done = top.node;
        if (top.search != HDIR_CREATE) DosFindClose(top.search);
        frames.pop_back();
        if (!frames.empty()) add_subtree(frames.back().node, done);
        if (shown && !frames.empty()) provisional_leave(shown, frames.size());
        if (watch) watch->left(watch->context, done);
    }
    if (rc != NO_ERROR) {
        for (const Frame& f : frames)
            if (f.search != HDIR_CREATE) DosFindClose(f.search);
        free_tree(root);
        return nullptr;
    }
    return root;
}

void retain_block(DirNode* children, uint32_t count)
{
    if (children && count) holders_of(children, count)->fetch_add(1, std::memory_order_relaxed);
}

void release_block(DirNode* children, uint32_t count)
{
    // Each block's nodes are read before the block goes, so no node is read after its free.
    std::vector<std::pair<DirNode*, uint32_t>> blocks;
    if (children && count) blocks.push_back({children, count});
    while (!blocks.empty()) {
        auto [block, n] = blocks.back();
        blocks.pop_back();
        // Another tree still holds it, and with it everything below.
        if (holders_of(block, n)->fetch_sub(1, std::memory_order_acq_rel) != 1) continue;
        for (uint32_t i = 0; i < n; ++i)
            if (block[i].children && block[i].child_count)
                blocks.push_back({block[i].children, block[i].child_count});
        std::free(block);
    }
}

void free_tree(DirNode* root)
{
    if (!root) return;
    DirNode* children = root->children;
    uint32_t count = root->child_count;
    std::free(root);
    release_block(children, count);
}
