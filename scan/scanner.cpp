// The directory tree scanner: listing one directory, the walk, progress and freeing.
#include "scan/scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/trace.h"

USHORT progress_posted;

static const ULONG kAllEntries =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

static void search_failed(APIRET rc)
{
    tracef("Pfad_Lesen", "lesedir", __LINE__, "   Fehler bei dosfind: %ld\n", (long)rc);
    DosBeep(880, 5);
}

// Gives the node one block holding its child nodes and, behind them, their names.
static APIRET store_children(DirNode* node, const std::string& names, uint32_t count)
{
    if (count == 0) return NO_ERROR;
    size_t nodes = (size_t)count * sizeof(DirNode);
    char* block = (char*)std::calloc(1, nodes + names.size());
    if (!block) {
        trace("Pfad_Lesen", "lesedir", __LINE__, "Speichermangel bei DIR lesen");
        DosExit(EXIT_PROCESS, 1);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(block + nodes, names.data(), names.size());
    DirNode* children = (DirNode*)block;
    const char* name = block + nodes;
    for (uint32_t i = 0; i < count; ++i) {
        children[i].name = name;
        name += std::strlen(name) + 1;
    }
    node->children = children;
    node->child_count = count;
    return NO_ERROR;
}

// Room for many entries per call: one search call hands out a whole batch.
static const ULONG kFindBuffer = 64 * 1024;

APIRET list_directory(const char* path, DirNode* node, std::vector<LinkedFile>* linked,
                      HDIR* search)
{
    static thread_local std::vector<uint64_t> buffer(kFindBuffer / sizeof(uint64_t));
    std::string pattern = path;
    pattern += "\\*.*";
    HDIR dir = HDIR_CREATE;
    ULONG n = ~0u;
    APIRET rc = DosFindFirst(pattern.c_str(), &dir, kAllEntries, buffer.data(), kFindBuffer, &n,
                             FIL_STANDARD);
    bool open = rc == NO_ERROR;
    if (DosQueryThreadStop()) {
        if (open) DosFindClose(dir);
        return ERROR_INTERRUPT;
    }
    if (rc != NO_ERROR) {
        if (rc != ERROR_NO_MORE_FILES) search_failed(rc);
        return rc == ERROR_NO_MORE_FILES ? NO_ERROR : rc;
    }
    std::string names;  // the subdirectories' names, each with its NUL
    uint32_t subdirs = 0;
    uint64_t scanned = 0;
    while (rc == NO_ERROR) {
        const char* at = (const char*)buffer.data();
        for (ULONG i = 0; i < n; ++i) {
            const FILEFINDBUF3* found = (const FILEFINDBUF3*)at;
            at += found->oNextEntryOffset;
            if (DosQueryThreadStop()) {
                rc = ERROR_INTERRUPT;
                break;
            }
            const char* name = found->achName;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (found->attrFile & FILE_DIRECTORY) {
                names.append(name, std::strlen(name) + 1);
                ++subdirs;
            } else if (found->cLinks > 1) {
                linked->push_back(
                    {found->idDevice, found->idFile, found->cbFileAlloc, found->cbFile});
            } else {
                node->own_alloc += found->cbFileAlloc;
                node->own_bytes += found->cbFile;
                node->own_files += 1;
                scanned += found->cbFileAlloc;
            }
        }
        if (rc != NO_ERROR) break;
        n = ~0u;
        rc = DosFindNext(dir, buffer.data(), kFindBuffer, &n);
    }
    if (rc == ERROR_NO_MORE_FILES) rc = NO_ERROR;
    if (rc == ERROR_INTERRUPT || DosQueryThreadStop()) {
        DosFindClose(dir);
        return ERROR_INTERRUPT;
    }
    // A listing cut short keeps what it counted; the error was the directory's, not the scan's.
    if (rc != NO_ERROR) search_failed(rc);
    node->tree_alloc = node->own_alloc;
    node->tree_bytes = node->own_bytes;
    node->tree_files = node->own_files;
    scanned_bytes += scanned;
    APIRET stored = store_children(node, names, subdirs);
    // An open search lets the subdirectories be opened relative to this one.
    if (search && stored == NO_ERROR && subdirs > 0)
        *search = dir;
    else
        DosFindClose(dir);
    return stored != NO_ERROR ? stored : rc;
}

uint64_t count_links(DirNode* node, const std::vector<LinkedFile>& linked, LinkSet* seen)
{
    uint64_t counted = 0;
    for (const LinkedFile& file : linked) {
        node->own_files += 1;
        node->tree_files += 1;
        if (!seen->insert({file.device, file.inode}).second) continue;
        node->own_alloc += file.alloc;
        node->own_bytes += file.bytes;
        node->tree_alloc += file.alloc;
        node->tree_bytes += file.bytes;
        counted += file.alloc;
    }
    return counted;
}

USHORT progress_of(uint64_t seen, uint64_t used)
{
    if (used == 0) return 100;
    unsigned __int128 percent = (unsigned __int128)seen * 100 / used;
    return percent > 0xFFFF ? 0xFFFF : (USHORT)percent;
}

// Recomputed once for every directory entered; the progress thread wakes only on a change.
static void note_progress(void)
{
    USHORT percent = progress_of(scanned_bytes, drive_used);
    progress_percent = percent;
    if (percent != progress_posted) DosPostEventSem(sem_pfad_gefunden);
    progress_posted = percent;
}

// Enters one directory: 0, or ERROR_INTERRUPT / ERROR_NOT_ENOUGH_MEMORY, which end the scan.
static APIRET enter(const char* path, DirNode* node, std::vector<LinkedFile>* linked, LinkSet* seen,
                    HDIR* search)
{
    note_progress();
    linked->clear();
    APIRET rc = list_directory(path, node, linked, search);
    if (rc == ERROR_INTERRUPT || rc == ERROR_NOT_ENOUGH_MEMORY) return rc;
    scanned_bytes += count_links(node, *linked, seen);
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

DirNode* Pfad_Lesen(const char* path)
{
    size_t len = std::strlen(path);
    DirNode* root = (DirNode*)std::calloc(1, sizeof(DirNode) + len + 1);
    if (!root) return nullptr;
    char* root_name = (char*)(root + 1);
    std::memcpy(root_name, path, len + 1);
    root->name = root_name;

    // The walk keeps its own stack, so no depth of tree can exhaust the thread's.
    std::string current = path;
    std::vector<LinkedFile> linked;
    LinkSet seen;
    std::vector<Frame> frames;
    HDIR search = HDIR_CREATE;
    APIRET rc = enter(current.c_str(), root, &linked, &seen, &search);
    frames.push_back({root, 0, current.size(), search});
    while (rc == NO_ERROR && !frames.empty()) {
        Frame& top = frames.back();
        if (top.next < top.node->child_count) {
            DirNode* child = &top.node->children[top.next++];
            current.resize(top.path_len);
            current += '\\';
            current += child->name;
            search = HDIR_CREATE;
            rc = enter(current.c_str(), child, &linked, &seen, &search);
            frames.push_back({child, 0, current.size(), search});
            continue;
        }
        DirNode* done = top.node;
        if (top.search != HDIR_CREATE) DosFindClose(top.search);
        frames.pop_back();
        if (frames.empty()) break;
        DirNode* parent = frames.back().node;
        parent->tree_alloc += done->tree_alloc;
        parent->tree_bytes += done->tree_bytes;
        parent->tree_files += done->tree_files;
    }
    if (rc != NO_ERROR) {
        for (const Frame& f : frames)
            if (f.search != HDIR_CREATE) DosFindClose(f.search);
        free_tree(root);
        return nullptr;
    }
    return root;
}

uint64_t drive_used_bytes(ULONG disk)
{
    FSALLOCATE fsa;
    std::memset(&fsa, 0, sizeof fsa);
    if (DosQueryFSInfo(disk, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR) return 0;
    if (fsa.cUnitAvail > fsa.cUnit) return 0;
    return (uint64_t)fsa.cbSector * fsa.cSectorUnit * (fsa.cUnit - fsa.cUnitAvail);
}

void free_tree(DirNode* root)
{
    if (!root) return;
    // Each block's figures are read before the block goes, so no node is read after its free.
    std::vector<std::pair<DirNode*, uint32_t>> blocks;
    if (root->child_count) blocks.push_back({root->children, root->child_count});
    std::free(root);
    while (!blocks.empty()) {
        auto [children, count] = blocks.back();
        blocks.pop_back();
        for (uint32_t i = 0; i < count; ++i)
            if (children[i].child_count)
                blocks.push_back({children[i].children, children[i].child_count});
        std::free(children);
    }
}
