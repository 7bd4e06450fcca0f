// scan_bench: times the program's own scanner on a directory mapped to a drive letter.
//
//   scan_bench [--threads N] [--drive L] [--repeat N] [--exclude P]... [--exclude-from F] DIR
//   scan_bench --threads-offered    "yes": the scanner takes a thread count
//
// --findings: the largest files and the type sums are collected, as the program does.
// --provisional: the root's figures so far are published while the walk runs, as for a
// window showing the drive; first_copy_ms says when the first copy was there.
// --exclude P, --exclude-from F: patterns the scan leaves out, as the program's options.
// --threads N: the scan's threads (default 1, the walk on one thread; 0 = the program's own
// choice, one per core).
// DIR becomes drive L: (T: unless told) through KARU3_DRIVES, as a user would map it, and
// Pfad_Lesen("L:") runs as the measuring thread runs it. Prints one line of key=value pairs:
// the scan's time, the root's totals, the number of directories, peak RSS and what the tree
// costs per directory; with --repeat, the time free_tree took for a tree before the last.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "scan/exclude.h"
#include "scan/scan_private.h"
#include "shell/globals.h"

namespace {

long peak_rss_kb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

struct TreeCount {
    uint64_t dirs = 0;
    uint64_t node_bytes = 0;  // nodes and their names as laid out, without the allocator's part
};

void count_below(std::vector<const DirNode*> todo, TreeCount* c)
{
    while (!todo.empty()) {
        const DirNode* n = todo.back();
        todo.pop_back();
        ++c->dirs;
        c->node_bytes += sizeof(DirNode) + std::strlen(n->name) + 1;
        for (uint32_t i = 0; i < n->child_count; ++i)
            todo.push_back(&n->children[i]);
    }
}

// Counted on every core, the root's subdirectories dealt out in turn: the count is the
// benchmark's own work, not the scan's, and should weigh as little as it can.
TreeCount count_tree(const DirNode* root)
{
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::vector<const DirNode*>> parts(n);
    for (uint32_t i = 0; i < root->child_count; ++i)
        parts[i % n].push_back(&root->children[i]);
    std::vector<TreeCount> counts(n);
    std::vector<std::thread> counting;
    for (unsigned k = 0; k < n; ++k)
        counting.emplace_back(count_below, std::move(parts[k]), &counts[k]);
    TreeCount c;
    c.dirs = 1;
    c.node_bytes = sizeof(DirNode) + std::strlen(root->name) + 1;
    for (unsigned k = 0; k < n; ++k) {
        counting[k].join();
        c.dirs += counts[k].dirs;
        c.node_bytes += counts[k].node_bytes;
    }
    return c;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void usage()
{
    std::fprintf(stderr,
                 "usage: scan_bench [--threads N] [--drive L] [--repeat N] "
                 "[--findings] [--provisional] [--exclude P]... [--exclude-from F] DIR\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned threads = 1;
    char drive = 'T';
    int repeat = 1;
    bool findings = false;
    bool provisional = false;
    const char* dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads = unsigned(std::strtoul(argv[++i], nullptr, 0));
        } else if (!std::strcmp(argv[i], "--threads-offered")) {
            std::printf("yes\n");
            return 0;
        } else if (!std::strcmp(argv[i], "--drive") && i + 1 < argc) {
            drive = argv[++i][0];
        } else if (!std::strcmp(argv[i], "--findings")) {
            findings = true;
        } else if (!std::strcmp(argv[i], "--provisional")) {
            provisional = true;
        } else if (!std::strcmp(argv[i], "--exclude") && i + 1 < argc) {
            Exclude_Run.push_back(argv[++i]);
        } else if (!std::strcmp(argv[i], "--exclude-from") && i + 1 < argc) {
            if (read_pattern_file(argv[++i], &Exclude_Run) != 0) usage();
        } else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (!dir && argv[i][0] != '-') {
            dir = argv[i];
        } else {
            usage();
        }
    }
    if (!dir || drive < 'D' || drive > 'Z' || repeat < 1) usage();
    char real[PATH_MAX];
    if (!realpath(dir, real)) {
        std::fprintf(stderr, "scan_bench: %s: no such directory\n", dir);
        return 1;
    }
    std::string mapping = std::string(1, drive) + "=" + real;
    setenv("KARU3_DRIVES", mapping.c_str(), 1);

    // The variable wins over the setting, so a value from the caller's environment cannot
    // change what is measured.
    setenv("KARU3_SCAN_THREADS", std::to_string(threads).c_str(), 1);
    Scan_Threads = threads;

    // The progress thread's semaphore, so each post goes where the program's would.
    if (DosCreateEventSem(nullptr, &sem_pfad_gefunden, 0, FALSE) != NO_ERROR)
        std::fprintf(stderr, "scan_bench: note: no progress semaphore\n");

    std::string root_path = std::string(1, drive) + ":";
    ScanThreads chosen = scan_threads_for(root_path.c_str());
    threads = chosen.start;
    long rss_before = peak_rss_kb();
    double best = 0, free_secs = 0, first_copy = -1;
    DirNode* root = nullptr;
    for (int r = 0; r < repeat; ++r) {
        if (root) {
            auto freeing = std::chrono::steady_clock::now();
            free_tree(root);
            free_secs = seconds_since(freeing);
        }
        scanned_bytes = 0;
        drive_used = drive_used_bytes(ULONG(drive - 'A' + 1));
        // Looks for the first copy as the drawing thread would, started before the clock.
        std::atomic<bool> walked{false};
        std::atomic<int64_t> copy_at{-1};
        std::thread watcher;
        if (provisional)
            watcher = std::thread([&, seen = provisional_generation()] {
                while (!walked && provisional_generation() == seen)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                if (provisional_generation() != seen)
                    copy_at = std::chrono::steady_clock::now().time_since_epoch().count();
            });
        auto t0 = std::chrono::steady_clock::now();
        ExcludeScope excluded;
        std::unique_ptr<FindingsScope> finding(findings ? new FindingsScope : nullptr);
        std::unique_ptr<ProvisionalScope> shown(
            provisional ? new ProvisionalScope(root_path, root_path) : nullptr);
        root = Pfad_Lesen(root_path.c_str());
        double secs = seconds_since(t0);
        walked = true;
        if (watcher.joinable()) watcher.join();
        double copy_secs =
            copy_at < 0 ? -1 : double(copy_at - t0.time_since_epoch().count()) * 1e-9;
        if (copy_secs >= 0 && (first_copy < 0 || copy_secs < first_copy)) first_copy = copy_secs;
        if (!root) {
            std::fprintf(stderr, "scan_bench: the scan of %s returned nothing\n", real);
            return 1;
        }
        if (r == 0 || secs < best) best = secs;
    }
    long rss_after = peak_rss_kb();
    TreeCount c = count_tree(root);
    uint64_t alloc = root->tree_alloc, bytes = root->tree_bytes, files = root->tree_files;
    // The last tree is left to the process's end, as the program and the other tools leave
    // theirs: freeing it is no part of a scan.

    std::printf("scan_bench threads=%u most=%u seconds=%.6f dirs=%" PRIu64 " files=%" PRIu64
                " bytes=%" PRIu64 " alloc=%" PRIu64
                " peak_rss_kb=%ld"
                " rss_per_dir=%.1f node_bytes_per_dir=%.1f",
                threads, chosen.most, best, c.dirs, files, bytes, alloc, rss_after,
                double(rss_after - rss_before) * 1024.0 / double(c.dirs),
                double(c.node_bytes) / double(c.dirs));
    if (repeat > 1) std::printf(" free_seconds=%.6f", free_secs);
    if (provisional) std::printf(" first_copy_ms=%.3f", first_copy * 1000.0);
    std::printf("\n");
    return 0;
}
