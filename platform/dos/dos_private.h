// What the dos topics share: handles, error mapping, thread stops, names and drives.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dos.h"

// ---- Handles: a kind tag in the high bits, so a handle of one kind is never taken for another.
enum DosHandleKind : uint64_t { DOS_KIND_DIR = 1, DOS_KIND_SEM = 2, DOS_KIND_STREAM = 3 };

inline LHANDLE dos_make_handle(DosHandleKind kind, uint64_t seq)
{
    return (LHANDLE)((uint64_t)kind << 48 | (seq & 0xFFFFFFFFFFFFull));
}
inline bool dos_handle_is(LHANDLE h, DosHandleKind kind)
{
    return ((uint64_t)h >> 48) == kind;
}

// The return code for an errno value; the value's text becomes the thread's last reason.
APIRET dos_rc_from_errno(int err);
// The thread's last reason (DosQueryLastReason) where no errno value says it.
void dos_set_reason(const std::string& reason);

// A text of the dos layer in German and English; dos_text picks the user's language.
struct DosText {
    const char* german;
    const char* english;
};
const char* dos_text(const DosText& text);

// write() that never raises SIGPIPE: a reader that has gone gives -1 with errno EPIPE.
ssize_t dos_write_nosigpipe(int fd, const void* buf, size_t len);

// ---- Streams: what DosWrite and DosClose work on (files, devices, the pipe) ---------------

struct DosStream {
    std::mutex m;  // one write at a time
    virtual ~DosStream() = default;
    virtual APIRET write(const void* buf, ULONG len, ULONG* written) = 0;  // m held
    virtual APIRET close() = 0;                                            // m held
};

HFILE dos_stream_add(std::shared_ptr<DosStream> stream);
std::shared_ptr<DosStream> dos_stream_get(HFILE h);

// ---- Threads ------------------------------------------------------------------------------

struct DosThread {
    TID tid = 0;
    bool ours = false;  // started by _beginthread
    std::atomic<bool> stop{false};
    std::mutex m;                  // guards the wait registration below
    std::mutex* wait_m = nullptr;  // the lock of the wait in progress
    std::condition_variable* wait_cv = nullptr;
    std::mutex sleep_m;  // DosSleep waits here
    std::condition_variable sleep_cv;
    std::unique_ptr<char[]> read_buf;  // the directory searches' getdents64 batches
};

// The calling thread's record (created on first use for threads we did not start).
DosThread& dos_thread_self();
bool dos_thread_stopped();
// The record of a running thread; null when there is none.
std::shared_ptr<DosThread> dos_thread_find(TID tid);
// Whether the thread waits on the event semaphore, which is not posted (for the test kit).
bool dos_event_waits_unposted(TID tid, HEV hev);

// Registers a wait on (m, cv) so DosKillThread can wake it. Construct it before locking m:
// the waker takes the thread's lock and then m.
class DosWaitScope {
  public:
    DosWaitScope(std::mutex* m, std::condition_variable* cv);
    ~DosWaitScope();
    DosWaitScope(const DosWaitScope&) = delete;
    DosWaitScope& operator=(const DosWaitScope&) = delete;

  private:
    DosThread& self_;
};

// ---- Names ----------------------------------------------------------------------------------

// A Linux name in the program's form (backslash as U+F05C) and back.
std::string dos_name_to_program(const char* name, size_t len);
std::string dos_name_to_host(const char* name, size_t len);
// The components of host[from..] in program form, each after a backslash: "\usr\share".
std::string dos_host_tail_to_program(const std::string& host, size_t from);

// The working directory ("" when it cannot be read).
std::string dos_current_dir();
// A Linux path with repeated slashes collapsed and no trailing slash.
std::string dos_tidy_path(const std::string& p);

// The absolute host path of a program-form path ("C:\usr") or of a Linux path; *drive is the
// drive's index 0..25 for a program-form path, -1 for a Linux path.
APIRET dos_host_path(PCSZ name, std::string* host, int* drive);

// Resolves "\SEM32\NAME" (prefix = "SEM32") in the per-user object directory: *dirfd is the
// open directory that holds the object (the caller closes it), *leaf its name there.
APIRET dos_object_open_dir(PCSZ name, const char* prefix, int* dirfd, std::string* leaf,
                           std::string* dir_path = nullptr);

// ---- Drives ---------------------------------------------------------------------------------

struct DosDriveInfo {
    bool exists = false;
    std::string dir;     // the directory the letter stands for
    std::string fstype;  // type and source of the mount that holds it
    std::string source;
    bool is_mount_point = false;  // dir is that mount's own directory
    bool dev_known = false;
    dev_t dev = 0;  // device of dir, once asked for
};

// A copy of a drive's record (index 0..25, 0 = A:); false when the drive does not exist.
bool dos_drive_info(int index, DosDriveInfo* out);
// The drive index of a disk number (0 = the current drive, 1 = A:), or -1.
int dos_disk_index(ULONG disknum);
// Starts the file-system query of every existing drive that has none in flight.
void dos_fs_probe_all(const DosDriveInfo* drives);

// Whether the block device major:minor is a rotating disk, as sysfs (its root given) says.
bool dos_block_rotating(const char* sysfs, unsigned major, unsigned minor);

// The directory of drive index 0..25 (0 = A:); false when the drive does not exist.
bool dos_drive_dir(int index, std::string* dir);
// The drive whose directory holds an absolute host path (longest match), or -1.
int dos_drive_of_host(const std::string& host, size_t* dir_len);
// The device of the drive's directory (cached until the table is read again).
APIRET dos_drive_root_dev(int index, dev_t* dev);

// ---- Fault points: where the test kit (platform/dos/kit) makes searches and drives fail ----

// The kit's answers at each point: an errno to fail with (0: none), or a wait until the kit
// lets the call go on. Null in the program, and in a test while no fault is set.
struct DosFaultPoints {
    int (*findnext_errno)(const char* dir_leaf, uint64_t handed_out);
    void (*findfirst_wait)(const char* dir_leaf);
    int (*fstatat_errno)(const char* entry_name);
    void (*statvfs_wait)(int drive_index);
    std::string (*mountinfo_path)();
};
extern std::atomic<const DosFaultPoints*> dos_fault_points;

// One relaxed load and a branch that is always taken the same way: nothing in the search's
// loop when no kit is linked.
inline const DosFaultPoints* dos_faults()
{
    return dos_fault_points.load(std::memory_order_relaxed);
}
