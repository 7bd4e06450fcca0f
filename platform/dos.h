// Control-program services: directory search, drives and file systems, event semaphores,
// the named trace pipe, threads, sleep and beep.
#pragma once

#include "platform/base.h"

// Return codes (the values the program relies on keep their classic numbers).
#define NO_ERROR 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DRIVE 15
#define ERROR_NOT_SUPPORTED 50
#define ERROR_NO_MORE_FILES 18
#define ERROR_NOT_READY 21
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_GEN_FAILURE 31
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INTERRUPT 95
#define ERROR_BROKEN_PIPE 109
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_INVALID_NAME 123
#define ERROR_DISCARDED 157
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_SEM_NOT_FOUND 187
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_PIPE_BUSY 231
#define ERROR_PIPE_NOT_CONNECTED 233
#define ERROR_DUPLICATE_NAME 285
#define ERROR_THREAD_NOT_TERMINATED 294
#define ERROR_ALREADY_POSTED 299
#define ERROR_ALREADY_RESET 300
#define ERROR_INVALID_THREADID 309
#define ERROR_TIMEOUT 640

// ---- Directory search -------------------------------------------------------------------

#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

#define HDIR_CREATE ((HDIR)-1)
#define FIL_STANDARD 1

// One entry of a directory search. Figures are 64-bit; cLinks and the file id let the
// scanner count a file with several hard links once.
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    uint64_t cbFile;       // st_size
    uint64_t cbFileAlloc;  // st_blocks * 512
    ULONG attrFile;        // FILE_DIRECTORY only for real directories
    ULONG cLinks;          // st_nlink of a file
    uint64_t idDevice;     // st_dev
    uint64_t idFile;       // st_ino
    int64_t tmLastWrite;   // st_mtime, seconds since 1970
    USHORT cchName;
    CHAR achName[CCHMAXPATHCOMP];  // NUL-terminated, in the program's form (backslash as U+F05C)
};

APIRET DosFindFirst(PCSZ pszFileSpec, HDIR* phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    ULONG* pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, ULONG* pcFilenames);
APIRET DosFindClose(HDIR hDir);

// ---- Shell patterns and file heads ------------------------------------------------------

#define MATCH_NAME 0x0000      // '*' and '?' match any character
#define MATCH_PATHNAME 0x0001  // '/' only matches '/'

// Matches a name or path against a shell pattern (fnmatch(3)): NO_ERROR when it matches,
// ERROR_FILE_NOT_FOUND when not, ERROR_INVALID_NAME when the C library refuses the pattern.
APIRET DosMatchName(PCSZ pszPattern, PCSZ pszName, ULONG flMatch);

// Reads up to cbBuffer bytes from the start of a regular file (a program-form or Linux name)
// into pBuffer; *pcbRead receives how many. A symlink or anything not a regular file is
// ERROR_ACCESS_DENIED, a missing file ERROR_PATH_NOT_FOUND.
APIRET DosReadFileHead(PCSZ pszName, PVOID pBuffer, ULONG cbBuffer, ULONG* pcbRead);

// ---- Drives and file systems ------------------------------------------------------------

#define FSIL_ALLOC 1
#define FSIL_VOLSER 2
#define FSAIL_QUERYNAME 1
#define FSAT_LOCALDRV 3
#define FSAT_REMOTEDRV 4
#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001

struct FSALLOCATE {
    ULONG idFileSystem;
    ULONG cSectorUnit;
    uint64_t cUnit;
    uint64_t cUnitAvail;  // units the user can still use (what df calls available)
    USHORT cbSector;
    uint64_t cUnitFree;  // every free unit, also those the file system keeps for root
};

struct FSINFO {
    USHORT fdateCreation;
    USHORT ftimeCreation;
    UCHAR cch;            // label length
    CHAR szVolLabel[12];  // at most 11 characters and a NUL
};

// The attachment of a drive, with fixed fields in place of the packed variable record.
struct FSQBUFFER2 {
    USHORT iType;  // FSAT_LOCALDRV or FSAT_REMOTEDRV
    USHORT cbName;
    USHORT cbFSDName;
    USHORT cbFSAData;
    CHAR szName[8];       // "C:"
    CHAR szFSDName[64];   // the mount's type, "ext4", "nfs", ...
    CHAR rgFSAData[256];  // the mounted device or source
};

APIRET DosQueryCurrentDisk(ULONG* pdisknum, ULONG* plogical);
APIRET DosQueryCurrentDir(ULONG disknum, PSZ pBuf, ULONG* pcbBuf);
APIRET DosSetDefaultDisk(ULONG disknum);
APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel,
                        FSQBUFFER2* pfsqb, ULONG* pcbBuffLength);
APIRET DosError(ULONG error);

// ---- Event semaphores -------------------------------------------------------------------

#define SEM_INDEFINITE_WAIT ((ULONG)-1)
#define SEM_IMMEDIATE_RETURN 0
#define DC_SEM_SHARED 0x01

APIRET DosCreateEventSem(PCSZ pszName, HEV* phev, ULONG flAttr, BOOL fState);
// A name held by another process of the user gives a handle that can only post (and close);
// ERROR_SEM_NOT_FOUND when no living process holds the name.
APIRET DosOpenEventSem(PCSZ pszName, HEV* phev);
APIRET DosCloseEventSem(HEV hev);
APIRET DosPostEventSem(HEV hev);
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);
APIRET DosResetEventSem(HEV hev, ULONG* pulPostCt);

// ---- Named pipe and handles -------------------------------------------------------------

#define NP_ACCESS_INBOUND 0x0000
#define NP_ACCESS_OUTBOUND 0x0001
#define NP_ACCESS_DUPLEX 0x0002
#define NP_NOINHERIT 0x0080
#define NP_WRITEBEHIND 0x0000
#define NP_NOWRITEBEHIND 0x4000
#define NP_WAIT 0x0000
#define NP_NOWAIT 0x8000
#define NP_TYPE_BYTE 0x0000
#define NP_READMODE_BYTE 0x0000
#define NP_UNLIMITED_INSTANCES 0x00FF

APIRET DosCreateNPipe(PCSZ pszName, HPIPE* pHpipe, ULONG openmode, ULONG pipemode, ULONG cbOutbuf,
                      ULONG cbInbuf, ULONG msec);
APIRET DosConnectNPipe(HPIPE hpipe);
APIRET DosDisConnectNPipe(HPIPE hpipe);
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, ULONG* pcbActual);
APIRET DosClose(HFILE hFile);

// ---- Threads, time, sound, process end -----------------------------------------------------

// Starts a thread; returns its id, or -1. The stack arguments are accepted and ignored: the
// thread gets the default stack.
int _beginthread(void (*start)(void*), void* stack, unsigned stack_size, void* arg);

// Asks the thread to stop. The stop is cooperative: the thread's next DosWaitEventSem,
// directory search or drawing primitive returns ERROR_INTERRUPT (or does nothing), and
// DosQueryThreadStop tells the thread to leave.
APIRET DosKillThread(TID tid);

#define DCWW_WAIT 0
#define DCWW_NOWAIT 1
// Waits until the thread *ptid (started by _beginthread) has ended and its record is gone;
// ERROR_INVALID_THREADID when there is no such thread (also one that has ended already),
// ERROR_THREAD_NOT_TERMINATED with DCWW_NOWAIT while it runs. A thread that is never waited
// for needs nothing: it goes when it ends.
APIRET DosWaitThread(TID* ptid, ULONG option);

// ---- Environment and system ------------------------------------------------------------

// The value of an environment variable in *ppszValue (valid until the variable changes);
// ERROR_ENVVAR_NOT_FOUND when it is not set.
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);

#define QSV_NUMPROCESSORS 26
// System values iStart..iLast as ULONGs into pBuf; only QSV_NUMPROCESSORS is known: the
// processors the system has online (at least 1).
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);

APIRET DosSleep(ULONG msec);
// Sounds the desktop's bell; carried out on the window thread once the window system runs.
APIRET DosBeep(ULONG frequency, ULONG duration);

// A moment in calendar fields, laid out as DosGetDateTime gives it.
typedef struct _DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;  // 1 to 12
    USHORT year;  // 1970 ...
    SHORT timezone;
    UCHAR weekday;  // 0 = Sunday
} DATETIME;

#define DT_LOCAL 0  // the calendar of the user's time zone
#define DT_UTC 1    // the calendar of UTC
// Seconds since 1970 as calendar fields of local time or of UTC; ERROR_INVALID_PARAMETER when
// the moment has none (a year past 65535).
APIRET DosTimeToDateTime(int64_t time, ULONG zone, DATETIME* pdt);
// Calendar fields of UTC as seconds since 1970 (fields past their range carry over, as in a
// calendar: day 32 of January is February 1); ERROR_INVALID_PARAMETER when none fit and for
// the second before 1970, which the system cannot tell from a failure.
APIRET DosDateTimeToTime(const DATETIME* pdt, int64_t* ptime);

#define EXIT_THREAD 0
#define EXIT_PROCESS 1
// Ends the process with the given code. From a worker thread the end is carried out in order
// by the window thread once the window system runs.
void DosExit(ULONG action, ULONG result);

// ---- Calls of our own ---------------------------------------------------------------------
// Not of the API named above; they stand beside it for what Linux adds: names in both forms,
// the disk under a drive, report targets and failure reasons, where a program's files live,
// the user's language, the cooperative stop.

// The absolute Linux name of a program-form path ("C:\usr\x" with C: = /) or of a Linux path
// (a relative one taken from the working directory).
APIRET DosQueryHostName(PCSZ pszName, PSZ pszHost, ULONG cbHost);
// The program-form path ("D:\user") of a Linux path: the drive whose directory holds it,
// the longest match.
APIRET DosQueryProgramName(PCSZ pszHost, PSZ pszName, ULONG cbName);
// TRUE in *pfRotating when the files of drive "X:" lie on a rotating disk, whose head serves
// one read at a time: a walk is best done in order there. FALSE for solid-state, paravirtual
// and network storage and for file systems without a block device of their own.
APIRET DosQueryRotatingDisk(PCSZ pszDrive, BOOL* pfRotating);
// The bytes this process has had read from storage devices so far (the page cache's misses);
// ERROR_NOT_SUPPORTED when the system does not count them.
APIRET DosQueryStorageReads(uint64_t* pcbRead);

// Opens a report or log target for appending. "PRN" and "LPT1".."LPT3" go to the system's
// spooler (lp on its standard input; DosClose returns its failure), "CON" to standard output,
// "NUL" nowhere; any other name is a regular file relative to the working directory, opened
// with O_APPEND|O_CREAT|O_NOFOLLOW and mode 0600. A target that is not a regular file is
// refused like one that cannot be opened.
APIRET DosOpenAppend(PCSZ pszName, HFILE* phf);
// Why the calling thread's last failed call failed, as the system words it ("Permission
// denied", "is a symbolic link"); "" while none of its calls has failed.
PCSZ DosQueryLastReason(void);

// Starts the program apszArgs[0] (looked up in PATH) with the arguments apszArgs[1..] up to a
// null, each handed over as it is (no shell), in the Linux directory pszDir (null: ours), its
// standard input /dev/null; it runs on alone and is reaped when it ends. NO_ERROR once it has
// started, ERROR_FILE_NOT_FOUND when there is no such program.
APIRET DosStartProgram(PCSZ const* apszArgs, PCSZ pszDir);

// ---- Removing a directory (our own calls) ------------------------------------------------

// What a removal left behind: nothing when rcFirst is 0.
typedef struct _REMOVEREPORT {
    uint64_t cbLeft;      // allocated bytes of the files that stayed, as far as they were seen
    uint64_t cLeft;       // files and directories that stayed
    APIRET rcFirst;       // why the first of them stayed (17: another file system)
    char achFirst[4096];  // its path in program form, cut to fit
    char achReason[256];  // the reason as the system words it
} REMOVEREPORT;

// Remove the directory pszDir (program form, "T:\a\b") and everything below it. Both work
// relative to open directory handles from the drive's directory down, each checked to lie on
// the drive's device, and never resolve the path again: a component replaced by a symbolic
// link is not followed, and a directory on another file system below it (a mount point) stays
// with its contents. The drive's root, "." and "..", and paths of no drive are refused
// (ERROR_ACCESS_DENIED, ERROR_INVALID_NAME, ERROR_INVALID_DRIVE); a link or a file in the
// directory's place gives ERROR_PATH_NOT_FOUND and nothing is removed. Otherwise NO_ERROR,
// with *pReport saying what stayed.
// DosDeleteTree removes for good, depth first; what cannot be removed stays and the rest goes.
APIRET DosDeleteTree(PCSZ pszDir, REMOVEREPORT* pReport);
// DosTrashTree moves the directory into the user's trash as the freedesktop trash lays it out:
// files/NAME and info/NAME.trashinfo with Path and DeletionDate, NAME numbered when taken. The
// trash is $XDG_DATA_HOME/Trash (~/.local/share/Trash) when it lies on the directory's file
// system, else .Trash-UID at the top of that file system; the record is written first.
APIRET DosTrashTree(PCSZ pszDir, REMOVEREPORT* pReport);

// Remove the regular file pszFile (program form) of a drive, for good or into the trash as
// DosTrashTree lays it out: relative to an open handle of its directory, reached as
// DosDeleteTree reaches a directory's parent. A symbolic link or anything but a regular file in
// its place gives ERROR_PATH_NOT_FOUND and nothing is removed; a link put there after that look
// is removed or moved itself, never what it points at.
APIRET DosDeleteFile(PCSZ pszFile);
APIRET DosTrashFile(PCSZ pszFile);

// Where a program's files live (Linux names).
// The absolute names of a program's profile and log: pszProfile and pszLog beside the program
// (pszProgram; null: the running program) when that profile exists there and it and its
// directory are writable (a portable installation); else $XDG_CONFIG_HOME/pszApp/pszProfile
// (the directory made with mode 0700, and the profile beside the program copied into it once
// when only that one exists) and $XDG_STATE_HOME/pszApp/pszLog (the variables fall back to
// ~/.config and ~/.local/state). Each buffer has cbPath bytes; ERROR_BUFFER_OVERFLOW when a
// name does not fit.
APIRET DosQueryProfilePlaces(PCSZ pszProgram, PCSZ pszApp, PCSZ pszProfile, PCSZ pszLog,
                             PSZ pszProfilePath, PSZ pszLogPath, ULONG cbPath);
// $XDG_STATE_HOME/pszApp (~/.local/state/pszApp without the variable): where a program keeps
// what it learns between runs. ERROR_BUFFER_OVERFLOW when cbPath bytes do not hold it.
APIRET DosQueryStateDir(PCSZ pszApp, PSZ pszPath, ULONG cbPath);
// Makes the directory that is to hold the file pszHostFile, and any missing above it; each
// new one with mode 0700. Nothing when it is there already.
APIRET DosCreateFileDir(PCSZ pszHostFile);
// The absolute form of a Linux name (a relative one after the working directory); NO_ERROR
// when something of that name exists, ERROR_FILE_NOT_FOUND (the name still given) when not,
// ERROR_PATH_NOT_FOUND without a working directory.
APIRET DosQueryHostFullName(PCSZ pszHost, PSZ pszFull, ULONG cbFull);
// The real name of a directory (every symbolic link resolved); the error of the first part
// that is missing or not a directory, its words in DosQueryLastReason.
APIRET DosQueryHostDirName(PCSZ pszHost, PSZ pszReal, ULONG cbReal);
// Calls found once per entry of the directory pszDir with the entry's full name and, for a
// regular file, its size (0 for anything else); the error of the directory when it cannot be
// read.
APIRET DosListHostFiles(PCSZ pszDir, void (*found)(void* context, PCSZ pszFile, uint64_t cbFile),
                        void* context);
// Removes a file; renames one onto a new name in the same file system.
APIRET DosDeleteHostFile(PCSZ pszFile);
APIRET DosMoveHostFile(PCSZ pszOld, PCSZ pszNew);

// The language of the user's texts: German for de*, C, POSIX or no setting, else English.
// DosQueryLanguage reads LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG in that
// order; the first one set decides. Tables of texts per language are indexed by it.
#define LANGUAGE_GERMAN 0
#define LANGUAGE_ENGLISH 1
#define LANGUAGE_COUNT 2
ULONG DosQueryLanguage(void);
ULONG DosLanguageOf(PCSZ pszLocale);

// TRUE when DosKillThread was called for the calling thread.
BOOL DosQueryThreadStop(void);
