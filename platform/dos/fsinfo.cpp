// File-system queries of a drive: statvfs in the background, given up after 2 s on a hung
// mount; the volume label; the attachment from the mount table.
#include <dirent.h>
#include <errno.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "platform/dos/dos_private.h"
#include "platform/text.h"

using Clock = std::chrono::steady_clock;

// One background statvfs of a drive; a query waits for it at most 2 s from its start.
struct Probe {
    // Guards `done`, `err`, `sv` and `finished`, which the probe's thread writes. `dir` and
    // `started` are set before that thread exists and stay fixed afterwards.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    int err = 0;
    struct statvfs sv {};
    std::string dir;
    // `finished` means nothing until `done` is set; `started` is the base of the deadline that all
    // waiters share.
    Clock::time_point started, finished;
};

// Never destroyed: a probe hung on a dead mount may outlive main.
static std::mutex probes_m;
// One slot per drive, index 0 for A:, guarded by probes_m. Replacing a slot does not end the old
// probe: its thread and its waiters hold their own references.
static std::shared_ptr<Probe>* const probes = new std::shared_ptr<Probe>[26];

static const std::chrono::milliseconds kQueryBudget(2000);
// Age up to which a finished result, failures included, is reused. An unfinished probe does not go
// stale, so repeated queries of a hung mount share one blocked thread instead of adding more.
static const std::chrono::seconds kProbeFresh(5);

// probes_m held.
static std::shared_ptr<Probe> start_probe(int index, const std::string& dir)
{
    auto p = std::make_shared<Probe>();
    p->dir = dir;
    p->started = Clock::now();
    probes[index] = p;
    try {
        // The thread owns a reference to the probe, since the slot may be replaced and the waiters
        // gone before statvfs returns. It is detached because nothing can join a call that may
        // hang.
        std::thread([p, index] {
            if (const DosFaultPoints* f = dos_faults()) f->statvfs_wait(index);
            // Filled without p->m held: a waiter whose time is up must retake that mutex before it
            // can return, so holding it across statvfs would hang the waiter too.
            struct statvfs sv;
            int r = statvfs(p->dir.c_str(), &sv);
            int err = r < 0 ? errno : 0;
            std::lock_guard lk(p->m);
            if (!err) p->sv = sv;
            p->err = err;
            p->done = true;
            p->finished = Clock::now();
            p->cv.notify_all();
        }).detach();
    } catch (...) {
        // The thread could not be started. Marking the probe done lets waiters fail at once
        // instead of sitting out the budget.
        std::lock_guard lk(p->m);
        p->err = ENOMEM;
        p->done = true;
        p->finished = Clock::now();
    }
    return p;
}

// A drive's statvfs, from the probe in flight or a fresh one; NOT_READY after the budget.
static APIRET probe_result(int index, struct statvfs* sv)
{
    DosDriveInfo d;
    if (!dos_drive_info(index, &d)) return ERROR_INVALID_DRIVE;
    std::shared_ptr<Probe> p;
    {
        std::lock_guard lk(probes_m);
        p = probes[index];
        // A drive letter now mapped to another directory must not get the figures of the old one.
        bool usable = p && p->dir == d.dir;
        if (usable) {
            // Lock order is probes_m, then the probe's own mutex; the probe's thread takes just
            // the latter.
            std::lock_guard pl(p->m);
            if (p->done && Clock::now() - p->finished > kProbeFresh) usable = false;
        }
        if (!usable) p = start_probe(index, d.dir);
    }
    // probes_m is released by now, so waiting on one hung drive does not block queries of the
    // others.
    std::unique_lock pl(p->m);
    if (!p->cv.wait_until(pl, p->started + kQueryBudget, [&] { return p->done; }))
        return ERROR_NOT_READY;
    if (p->err) return p->err == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_READY;
    *sv = p->sv;
    return NO_ERROR;
}

// The file system's own label where udev exposes it (/dev/disk/by-label, "\x20" escapes).
static std::string system_label(const std::string& source)
{
    std::string out;
    // Sources without a device node, such as "tmpfs" or "server:/export", have no label to look
    // up.
    if (source.compare(0, 5, "/dev/") != 0) return out;
    // Both sides are resolved because the mount's source may itself be a symbolic link, as names
    // under /dev/mapper often are.
    char* src = realpath(source.c_str(), nullptr);
    if (!src) return out;
    if (DIR* d = opendir("/dev/disk/by-label")) {
        while (struct dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::string link = std::string("/dev/disk/by-label/") + e->d_name;
            char* target = realpath(link.c_str(), nullptr);
            bool same = target && strcmp(target, src) == 0;
            free(target);
            if (!same) continue;
            const char* n = e->d_name;
            for (size_t i = 0; n[i]; i++) {
                unsigned v;
                // For "My\x20Disk" sscanf reads "20" and a space is stored; i += 3 and the loop's
                // own step then pass the four characters of the escape.
                if (n[i] == '\\' && n[i + 1] == 'x' && sscanf(n + i + 2, "%2x", &v) == 1) {
                    out.push_back((char)v);
                    i += 3;
                } else {
                    out.push_back(n[i]);
                }
            }
            break;
        }
        closedir(d);
    }
    free(src);
    return out;
}

// DosQueryFSInfo: allocation figures from statvfs, or the volume label.
APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf)
{
    if (!pBuf) return ERROR_INVALID_PARAMETER;
    int index = dos_disk_index(disknum);
    if (index < 0 || index >= 26) return ERROR_INVALID_DRIVE;
    if (infolevel == FSIL_ALLOC) {
        if (cbBuf < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
        struct statvfs sv;
        APIRET rc = probe_result(index, &sv);
        if (rc) return rc;
        FSALLOCATE* fa = (FSALLOCATE*)pBuf;
        memset(fa, 0, sizeof *fa);
        // f_blocks, f_bfree and f_bavail count in f_frsize units; f_bsize stands in when that is
        // zero.
        uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
        fa->idFileSystem = (ULONG)sv.f_fsid;
        // cbSector times cSectorUnit must equal the unit, with cbSector limited to 16 bits: 4096
        // becomes 512 x 8, 1000 becomes 1000 x 1, and 70000 becomes 1 x 70000.
        if (unit % 512 == 0) {
            fa->cbSector = 512;
            fa->cSectorUnit = (ULONG)(unit / 512);
        } else if (unit <= 0xFFFF) {
            fa->cbSector = (USHORT)unit;
            fa->cSectorUnit = 1;
        } else {
            fa->cbSector = 1;
            fa->cSectorUnit = (ULONG)unit;
        }
        fa->cUnit = sv.f_blocks;
        // f_bavail leaves out blocks reserved for privileged users, which f_bfree includes.
        fa->cUnitAvail = sv.f_bavail;
        fa->cUnitFree = sv.f_bfree;
        return NO_ERROR;
    }
    if (infolevel == FSIL_VOLSER) {
        if (cbBuf < sizeof(FSINFO)) return ERROR_BUFFER_OVERFLOW;
        struct statvfs sv;
        // The figures go unused; the probe makes a hung or failing drive return its error before
        // the label is looked up.
        APIRET rc = probe_result(index, &sv);
        if (rc) return rc;
        DosDriveInfo d;
        if (!dos_drive_info(index, &d)) return ERROR_INVALID_DRIVE;
        // A drive that is a plain directory inside a file system does not take that file system's
        // label and falls back to its path.
        std::string label = d.is_mount_point ? system_label(d.source) : std::string();
        if (label.empty()) label = d.dir;
        label = utf8_cut(label, 11);
        FSINFO* fi = (FSINFO*)pBuf;
        memset(fi, 0, sizeof *fi);
        fi->cch = (UCHAR)label.size();
        memcpy(fi->szVolLabel, label.c_str(), label.size() + 1);
        return NO_ERROR;
    }
    return ERROR_INVALID_PARAMETER;
}

static bool is_network_fs(const std::string& type)
{
    // Matched by exact name, so a type not listed here, other FUSE ones included, is reported as
    // local.
    static const std::set<std::string> net = {
        "nfs",        "nfs4",           "cifs",        "smb3",        "smbfs",
        "fuse.sshfs", "sshfs",          "9p",          "ceph",        "fuse.ceph",
        "glusterfs",  "fuse.glusterfs", "afs",         "ncpfs",       "coda",
        "lustre",     "davfs",          "fuse.davfs2", "fuse.rclone", "fuse.s3fs",
        "beegfs",     "gpfs",           "ocfs2",       "gfs2",        "fuse.gvfsd-fuse",
        "orangefs",   "pvfs2",          "fuse.juicefs"};
    return net.count(type) > 0;
}

// DosQueryFSAttach: the mount's type and source for "X:", from the mount table alone.
APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG /*ulOrdinal*/, ULONG ulFSAInfoLevel,
                        FSQBUFFER2* pfsqb, ULONG* pcbBuffLength)
{
    if (!pszDeviceName || !pfsqb || !pcbBuffLength) return ERROR_INVALID_PARAMETER;
    if (ulFSAInfoLevel != FSAIL_QUERYNAME) return ERROR_INVALID_PARAMETER;
    char letter = pszDeviceName[0];
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    // The tests run left to right and stop at a terminator, so "" and "X" are refused without
    // reading past their end; "X:\" fails on its third character.
    if (letter < 'A' || letter > 'Z' || pszDeviceName[1] != ':' || pszDeviceName[2])
        return ERROR_INVALID_DRIVE;
    if (*pcbBuffLength < sizeof(FSQBUFFER2)) {
        *pcbBuffLength = sizeof(FSQBUFFER2);
        return ERROR_BUFFER_OVERFLOW;
    }
    DosDriveInfo d;
    if (!dos_drive_info(letter - 'A', &d)) return ERROR_INVALID_DRIVE;
    memset(pfsqb, 0, sizeof *pfsqb);
    pfsqb->iType = is_network_fs(d.fstype) ? FSAT_REMOTEDRV : FSAT_LOCALDRV;
    pfsqb->szName[0] = letter;
    pfsqb->szName[1] = ':';
    pfsqb->cbName = 2;
    // One byte is kept back for the terminator, which the memcpy copies as well.
    std::string type = utf8_cut(d.fstype, sizeof pfsqb->szFSDName - 1);
    memcpy(pfsqb->szFSDName, type.c_str(), type.size() + 1);
    pfsqb->cbFSDName = (USHORT)type.size();
    std::string src = utf8_cut(d.source, sizeof pfsqb->rgFSAData - 1);
    memcpy(pfsqb->rgFSAData, src.c_str(), src.size() + 1);
    pfsqb->cbFSAData = (USHORT)src.size();
    *pcbBuffLength = sizeof(FSQBUFFER2);
    return NO_ERROR;
}

// Starts the query of every drive that has none in flight, so a refresh over all drives
// waits about 2 s at most.
void dos_fs_probe_all(const DosDriveInfo* drives)
{
    // start_probe needs this lock. Holding it over the whole loop is cheap, as the loop starts
    // threads but does not wait for their statvfs.
    std::lock_guard lk(probes_m);
    for (int i = 0; i < 26; i++) {
        if (!drives[i].exists) continue;
        std::shared_ptr<Probe> p = probes[i];
        bool in_flight = false;
        if (p && p->dir == drives[i].dir) {
            std::lock_guard pl(p->m);
            // Unlike in probe_result, a finished probe is replaced however recent it is, so a
            // refresh gets new figures.
            in_flight = !p->done;
        }
        if (!in_flight) start_probe(i, drives[i].dir);
    }
}
