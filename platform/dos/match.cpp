// Shell patterns matched by the C library, and the first bytes of a file read without
// following a link.
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_private.h"

// DosMatchName: fnmatch(3) of a name or path; relies on the C library's glob syntax alone.
APIRET DosMatchName(PCSZ pszPattern, PCSZ pszName, ULONG flMatch)
{
    if (!pszPattern || !pszName) return ERROR_INVALID_PARAMETER;
    int flags = (flMatch & MATCH_PATHNAME) ? FNM_PATHNAME : 0;
    int rc = fnmatch(pszPattern, pszName, flags);
    if (rc == 0) return NO_ERROR;
    return rc == FNM_NOMATCH ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME;
}

// DosReadFileHead: the first bytes of a regular file; a link, a device or a directory is
// never opened as one.
APIRET DosReadFileHead(PCSZ pszName, PVOID pBuffer, ULONG cbBuffer, ULONG* pcbRead)
{
    if (!pszName || !pcbRead || (!pBuffer && cbBuffer)) return ERROR_INVALID_PARAMETER;
    *pcbRead = 0;
    std::string host;
    int drive;
    if (APIRET rc = dos_host_path(pszName, &host, &drive)) return rc;
    int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return dos_rc_from_errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    ULONG got = 0;
    while (got < cbBuffer) {
        ssize_t n = read(fd, (char*)pBuffer + got, cbBuffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (ULONG)n;
    }
    close(fd);
    *pcbRead = got;
    return NO_ERROR;
}
