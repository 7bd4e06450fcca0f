// Starting another program with an argument list, never through a shell.
#include <fcntl.h>
#include <spawn.h>
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/dos/dos_private.h"

// Launches a program found through PATH with the caller's arguments and environment, returns once
// it is started or has failed to start, and leaves a detached thread behind to collect its exit
// status.
extern char** environ;

APIRET DosStartProgram(PCSZ const* apszArgs, PCSZ pszDir)
{
    if (!apszArgs || !apszArgs[0] || !apszArgs[0][0]) return ERROR_INVALID_PARAMETER;
    std::vector<char*> argv;
    for (PCSZ const* a = apszArgs; *a; ++a)
        argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child reads end of file at once instead of taking input from our terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (pszDir && pszDir[0]) posix_spawn_file_actions_addchdir_np(&fa, pszDir);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group: a Ctrl+C in our terminal is not its end.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    // The result is the error number itself, so errno is not consulted here.
    int err = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (err == ENOENT) return ERROR_FILE_NOT_FOUND;
    if (err) return dos_rc_from_errno(err);
    // Without this wait the ended child would stay a zombie as long as we run.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return NO_ERROR;
}
