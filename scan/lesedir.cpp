// The measuring thread: scans on request and publishes each completed tree.
//
// messen waits for sem_messen (posted by the window thread, or by another process through
// its name), resets it, copies Pfad_Messen, scans, publishes the tree in tree_root, and posts
// sem_pfad_gefunden and sem_torte (with -E also command 221 to the client). It stops when
// DosKillThread is called for it: a stopped scan publishes nothing.
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/win.h"
#include "scan/import.h"
#include "scan/saved.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/trace.h"

std::atomic<int> messen_scanning{0};

static ULONG disk_of(const std::string& path)
{
    char c = path.empty() ? 0 : path[0];
    return c >= 'A' && c <= 'Z' ? (ULONG)(c - 'A' + 1) : 0;
}

static std::mutex again_lock;
static std::vector<std::string> again_paths;  // guard: again_lock

void ask_measure_again(const std::string& path)
{
    {
        std::lock_guard<std::mutex> hold(again_lock);
        again_paths.push_back(path);
    }
    DosPostEventSem(sem_messen);
}

static std::vector<std::string> take_measure_again(void)
{
    std::lock_guard<std::mutex> hold(again_lock);
    std::vector<std::string> taken;
    taken.swap(again_paths);
    return taken;
}

// Whether the directory is still there: a search for its own name in its parent.
static bool directory_exists(const std::string& path)
{
    FILEFINDBUF3 found;
    HDIR dir = HDIR_CREATE;
    ULONG n = 1;
    APIRET rc = DosFindFirst(path.c_str(), &dir, FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM, &found,
                             sizeof found, &n, FIL_STANDARD);
    if (rc != NO_ERROR) return false;
    DosFindClose(dir);
    return n == 1 && (found.attrFile & FILE_DIRECTORY);
}

APIRET measure_again(const std::string& path)
{
    std::shared_ptr<const DirTree> tree = tree_root.load();
    std::string full;
    const DirNode* node = tree ? find_node(path.c_str(), tree->root, &full) : nullptr;
    if (!node) return ERROR_PATH_NOT_FOUND;
    if (tree->read_only) return ERROR_ACCESS_DENIED;
    // The progress runs against what the directory held before.
    scanned_bytes = 0;
    drive_used = node->tree_alloc;
    // A drive's root has no parent to search it in; it is there while the drive is.
    bool there = node == tree->root || directory_exists(full);
    tree.reset();
    DirNode* measured = nullptr;
    std::shared_ptr<ScanFindings> found_again;
    if (there) {
        // The scan's exclusions hold for the directory too; the title's counts stay the scan's.
        ExcludeScope excluded;
        FindingsScope finding;
        measured = Pfad_Lesen(full.c_str());
        if (measured) found_again = finding.take_below(measured);
    }
    if (DosQueryThreadStop() || (there && !measured)) {
        free_tree(measured);
        return ERROR_INTERRUPT;
    }
    bool published = tree_root.edit([&](const DirTree& now) -> DirTree* {
        // The root is measured again like a whole scan; it cannot be taken out.
        DirNode* changed = graft_tree(now.root, full.c_str(), measured);
        measured = nullptr;
        return changed ? new DirTree(changed) : nullptr;
    });
    free_tree(measured);  // when there was no tree to graft it on
    if (published) publish_subtree_findings(full, found_again.get());
    progress_percent = 100;
    DosPostEventSem(sem_pfad_gefunden);
    DosPostEventSem(sem_torte);
    return published ? NO_ERROR : ERROR_PATH_NOT_FOUND;
}

// Measures again what was asked; true when a scan of the drive was asked for as well.
static bool measure_asked_again(ULONG posts)
{
    std::vector<std::string> asked = take_measure_again();
    for (const std::string& path : asked) {
        APIRET rc = measure_again(path);
        if (rc == ERROR_INTERRUPT) return false;
        if (rc != NO_ERROR)
            tracef("messen", "lesedir", __LINE__, "   Neu einlesen: %s nicht im Baum (%ld)\n",
                   escaped_name(path).c_str(), (long)rc);
    }
    return asked.empty() || posts > asked.size();
}

void messen(void* args)
{
    ThreadArgs* thread = (ThreadArgs*)args;
    for (;;) {
        APIRET rc = DosWaitEventSem(sem_messen, SEM_INDEFINITE_WAIT);
        if (DosQueryThreadStop()) return;
        if (rc != NO_ERROR) {
            tracef("messen", "lesedir", __LINE__, "*** sem_messen  WaitSemError:%ld\n", (long)rc);
            DosSleep(500);
            continue;
        }
        ULONG posts = 0;
        DosResetEventSem(sem_messen, &posts);
        messen_scanning = 1;
        bool whole = measure_asked_again(posts);
        if (DosQueryThreadStop()) {
            messen_scanning = 0;
            return;
        }
        if (!whole) {
            messen_scanning = 0;
            continue;
        }
        scanned_bytes = 0;
        std::string path = copy_path(*thread->measure_path);
        // An imported drive is not measured: its tree is shown again.
        std::shared_ptr<const DirTree> kept;
        if (imported_drive.tree && path == imported_drive.drive) kept = imported_drive.tree;
        DirNode* root = nullptr;
        uint64_t left_dirs = 0, left_files = 0;
        std::shared_ptr<const DirTree> scanned_tree;
        std::shared_ptr<const ScanFindings> findings;
        // The figures so far stay on screen until the tree replaces them.
        std::optional<ProvisionalScope> provisional;
        if (!kept) {
            provisional.emplace(path,
                                thread->display_path ? copy_path(*thread->display_path) : path);
            drive_used = drive_used_bytes(disk_of(path));
            ExcludeScope excluded;
            FindingsScope finding;
            root = Pfad_Lesen(path.c_str());
            if (root && !DosQueryThreadStop()) {
                scanned_tree = std::make_shared<DirTree>(root);
                findings = finding.take(scanned_tree);
            }
            left_dirs = walk_left_dirs;
            left_files = walk_left_files;
        }
        if (DosQueryThreadStop()) {
            if (!scanned_tree) free_tree(root);
            messen_scanning = 0;
            return;
        }
        progress_percent = 100;
        DosPostEventSem(sem_pfad_gefunden);
        if (root || kept) {
            std::shared_ptr<const DirTree> tree = kept ? kept : scanned_tree;
            publish_findings(findings);
            left_out_dirs = left_dirs;
            left_out_files = left_files;
            // The old tree stays alive for readers still walking it; it goes with the last.
            std::shared_ptr<const DirTree> previous = tree_root.exchange(tree);
            shown_scan_time = 0;
            provisional.reset();
            DosPostEventSem(sem_torte);
            // Kept after it is shown; an imported tree is not a scan of this machine.
            if (!kept) save_scan_later(tree, path);
            if (auto_print) WinPostMsg(thread->hwnd_client, WM_COMMAND, MPFROMSHORT(221), MPVOID);
            previous.reset();
        }
        messen_scanning = 0;
    }
}
