// Fault injection for tests: failing and blocking directory searches, hung drives. The dos
// library asks through dos_fault_points, which points here only while a fault is planted.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/dos/dos_private.h"
#include "platform/dos/kit/dos_hooks.h"

// One lock guards the planted faults and the blocked count. A setter changes a fault under it and
// calls update_active, which publishes or withdraws the table of answers and wakes the waiters.
// The answer functions run in whichever library thread asks and take the same lock, so a fault's
// name is seen together with its own count and errno.
static std::mutex hook_m;
// Never destroyed: a blocked call may still wait here while the process ends.
static std::condition_variable& hook_cv = *new std::condition_variable;
static std::string& findnext_dir = *new std::string;
static ULONG findnext_after = 0;
static int findnext_err = 0;
static std::string& findfirst_dir = *new std::string;
static ULONG findfirst_blocked = 0;
static std::string& fstatat_name = *new std::string;
static int fstatat_err = 0;
static bool drive_hung[26];
static std::string& mountinfo_path = *new std::string;

// ---- The answers at the library's fault points ------------------------------------------

static int findnext_errno(const char* dir_leaf, uint64_t handed_out)
{
    std::lock_guard lk(hook_m);
    // With findnext_after at 2, the calls made after 0 and 1 entries succeed, and those from 2 on
    // get the errno.
    if (findnext_dir.empty() || findnext_dir != dir_leaf || handed_out < findnext_after) return 0;
    return findnext_err;
}

static void findfirst_wait(const char* dir_leaf)
{
    std::unique_lock lk(hook_m);
    if (findfirst_dir.empty() || findfirst_dir != dir_leaf) return;
    // The wait gives up the lock, and a setter may then overwrite findfirst_dir, so the name is
    // compared with a copy. Planting another name frees the caller as clearing does; planting the
    // same one again keeps it blocked.
    std::string blocked_on = findfirst_dir;
    // Raised under the lock that only the wait gives up, so a test that reads 1 knows the caller
    // has reached the wait.
    findfirst_blocked++;
    hook_cv.wait(lk, [&] { return findfirst_dir != blocked_on; });
    findfirst_blocked--;
}

static int fstatat_errno(const char* entry_name)
{
    std::lock_guard lk(hook_m);
    if (fstatat_name.empty() || fstatat_name != entry_name) return 0;
    return fstatat_err;
}

static void statvfs_wait(int drive_index)
{
    if (drive_index < 0 || drive_index >= 26) return;
    std::unique_lock lk(hook_m);
    hook_cv.wait(lk, [&] { return !drive_hung[drive_index]; });
}

static std::string mountinfo_path_now()
{
    std::lock_guard lk(hook_m);
    // Returned as a copy made under the lock, so a later setter cannot change it in the caller's
    // hands.
    return mountinfo_path;
}

static const DosFaultPoints points = {findnext_errno, findfirst_wait, fstatat_errno, statvfs_wait,
                                      mountinfo_path_now};

// ---- Planting and clearing ---------------------------------------------------------------

// Call with hook_m held.
static void update_active()
{
    bool any = !findnext_dir.empty() || !findfirst_dir.empty() || !fstatat_name.empty() ||
               !mountinfo_path.empty();
    for (bool h : drive_hung)
        any = any || h;
    // Relaxed order is enough: the table is constant, and the faults themselves are read under
    // hook_m.
    dos_fault_points.store(any ? &points : nullptr, std::memory_order_relaxed);
    // Both kinds of waiter share one condition variable with different conditions, so all are
    // woken and each checks its own.
    hook_cv.notify_all();
}

void dos_hook_findnext_fail(const char* dir_name, ULONG after, int err)
{
    std::lock_guard lk(hook_m);
    findnext_dir = dir_name ? dir_name : "";
    findnext_after = after;
    findnext_err = err;
    update_active();
}

void dos_hook_findfirst_block(const char* dir_name)
{
    std::lock_guard lk(hook_m);
    findfirst_dir = dir_name ? dir_name : "";
    update_active();
}

ULONG dos_hook_findfirst_blocked(void)
{
    std::lock_guard lk(hook_m);
    return findfirst_blocked;
}

void dos_hook_fstatat_fail(const char* entry_name, int err)
{
    std::lock_guard lk(hook_m);
    fstatat_name = entry_name ? entry_name : "";
    fstatat_err = err;
    update_active();
}

void dos_hook_drive_hang(char letter, BOOL hang)
{
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return;
    std::lock_guard lk(hook_m);
    drive_hung[letter - 'A'] = hang != FALSE;
    update_active();
}

void dos_hook_mountinfo_file(const char* path)
{
    std::lock_guard lk(hook_m);
    mountinfo_path = path ? path : "";
    update_active();
}

BOOL dos_hook_thread_waits(TID tid, HEV hev)
{
    return dos_event_waits_unposted(tid, hev) ? TRUE : FALSE;
}

void dos_hooks_reset(void)
{
    // The counts and errnos may keep their old values: an empty name switches its fault off.
    std::lock_guard lk(hook_m);
    findnext_dir.clear();
    findfirst_dir.clear();
    fstatat_name.clear();
    mountinfo_path.clear();
    for (bool& h : drive_hung)
        h = false;
    update_active();
}
