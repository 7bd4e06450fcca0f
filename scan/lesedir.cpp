// The measuring thread: scans on request and publishes each completed tree; the scan itself.
//
// messen waits for sem_messen (posted by the window thread, or by another process through
// its name), resets it, copies Pfad_Messen, scans, publishes the tree in tree_root, and posts
// sem_pfad_gefunden and sem_torte (with -E also command 221 to the client). It stops when
// DosKillThread is called for it: a stopped scan publishes nothing.
#include <cstring>

#include "platform/dos.h"
#include "platform/win.h"
#include "scan/import.h"
#include "scan/saved.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "shell/trace.h"

std::atomic<int> messen_scanning{0};

uint64_t drive_used_bytes(ULONG disk)
{
    FSALLOCATE fsa;
    std::memset(&fsa, 0, sizeof fsa);
    if (DosQueryFSInfo(disk, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR) return 0;
    // The blocks kept for root are not in use: the scan finds nothing there.
    if (fsa.cUnitFree > fsa.cUnit) return 0;
    return (uint64_t)fsa.cbSector * fsa.cSectorUnit * (fsa.cUnit - fsa.cUnitFree);
}

static ULONG disk_of(const std::string& path)
{
    char c = path.empty() ? 0 : path[0];
    return c >= 'A' && c <= 'Z' ? (ULONG)(c - 'A' + 1) : 0;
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
        scanned_bytes = 0;
        std::string path = copy_path(*thread->measure_path);
        // An imported drive is not measured: its tree is shown again.
        std::shared_ptr<const DirTree> kept;
        if (imported_drive.tree && path == imported_drive.drive) kept = imported_drive.tree;
        DirNode* root = nullptr;
        uint64_t left_dirs = 0, left_files = 0;
        std::shared_ptr<const DirTree> scanned_tree;
        std::shared_ptr<const ScanFindings> findings;
        if (!kept) {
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
            DosPostEventSem(sem_torte);
            // Kept after it is shown; an imported tree is not a scan of this machine.
            if (!kept) save_scan_later(tree, path);
            if (auto_print) WinPostMsg(thread->hwnd_client, WM_COMMAND, MPFROMSHORT(221), MPVOID);
            previous.reset();
        }
        messen_scanning = 0;
    }
}

DirNode* Pfad_Lesen(const char* path)
{
    ScanThreads threads = scan_threads_for(path);
    return threads.most > 1 ? walk_tree_parallel(path, threads.start, threads.most)
                            : walk_tree(path);
}
