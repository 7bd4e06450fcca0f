// How many listing threads a scan takes, by the drive and the setting; the scan itself.
#include <algorithm>
#include <cstdlib>

#include "platform/dos.h"
#include "scan/scan_private.h"

std::atomic<ULONG> Scan_Threads{0};

ScanThreads scan_threads_rule(ULONG wanted, ULONG cores, DriveKind kind)
{
    wanted = std::min<ULONG>(wanted, kMostScanThreads);
    // A network drive answers each call slowly anyway; more threads only load its server.
    if (kind == DRIVE_NETWORK) {
        ULONG n = std::min<ULONG>(wanted ? wanted : std::max<ULONG>(2, cores), 4);
        return {n, n};
    }
    if (wanted) return {wanted, wanted};
    // A rotating disk's head serves one read at a time: in walk order it seeks least.
    if (kind == DRIVE_ROTATING) return {1, 1};
    // On a cold cache the walk waits on the device, and the requests in flight decide.
    ULONG start = std::max<ULONG>(2, cores);
    return {start, std::clamp<ULONG>(4 * cores, kColdScanThreads, kMostScanThreads)};
}

ScanThreads scan_threads_for(const char* path)
{
    ULONG wanted = Scan_Threads.load();
    PCSZ forced = nullptr;
    if (DosScanEnv("KARU3_SCAN_THREADS", &forced) == NO_ERROR && *forced)
        wanted = (ULONG)std::min(std::strtoul(forced, nullptr, 10), 65535ul);
    DriveKind kind = DRIVE_LOCAL;
    if (path && path[0] && path[1] == ':') {
        char drive[3] = {path[0], ':', 0};
        FSQBUFFER2 fsq;
        ULONG size = sizeof fsq;
        BOOL rotating = FALSE;
        if (DosQueryFSAttach(drive, 0, FSAIL_QUERYNAME, &fsq, &size) == NO_ERROR &&
            fsq.iType == FSAT_REMOTEDRV)
            kind = DRIVE_NETWORK;
        else if (wanted == 0 && DosQueryRotatingDisk(drive, &rotating) == NO_ERROR && rotating)
            kind = DRIVE_ROTATING;
    }
    ULONG cores = 0;
    DosQuerySysInfo(QSV_NUMPROCESSORS, QSV_NUMPROCESSORS, &cores, sizeof cores);
    return scan_threads_rule(wanted, cores, kind);
}

DirNode* Pfad_Lesen(const char* path)
{
    ScanThreads threads = scan_threads_for(path);
    return threads.most > 1 ? walk_tree_parallel(path, threads.start, threads.most)
                            : walk_tree(path);
}
