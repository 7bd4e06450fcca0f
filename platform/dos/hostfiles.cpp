// Files named as Linux names them: a folder's real name, the regular files of a directory,
// and removing and renaming one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/dos/dos_private.h"

namespace fs = std::filesystem;

// DosQueryHostDirName: every link resolved, as realpath(3) does.
APIRET DosQueryHostDirName(PCSZ pszHost, PSZ pszReal, ULONG cbReal)
{
    if (!pszHost || !pszReal) return ERROR_INVALID_PARAMETER;
    std::error_code ec;
    fs::path real = fs::canonical(pszHost, ec);
    if (!ec && !fs::is_directory(real, ec))
        ec = ec ? ec : std::make_error_code(std::errc::not_a_directory);
    if (ec) return dos_rc_from_errno(ec.value());
    if (real.native().size() + 1 > cbReal) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pszReal, real.c_str(), real.native().size() + 1);
    return NO_ERROR;
}

// DosListHostFiles: a directory that cannot be read lists nothing.
APIRET DosListHostFiles(PCSZ pszDir, void (*found)(void* context, PCSZ pszFile, uint64_t cbFile),
                        void* context)
{
    if (!pszDir || !found) return ERROR_INVALID_PARAMETER;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pszDir, ec)) {
        std::error_code size_ec;
        uint64_t bytes = e.file_size(size_ec);
        found(context, e.path().c_str(), size_ec ? 0 : bytes);
    }
    return ec ? dos_rc_from_errno(ec.value()) : NO_ERROR;
}

APIRET DosDeleteHostFile(PCSZ pszFile)
{
    if (!pszFile) return ERROR_INVALID_PARAMETER;
    return std::remove(pszFile) == 0 ? NO_ERROR : dos_rc_from_errno(errno);
}

APIRET DosMoveHostFile(PCSZ pszOld, PCSZ pszNew)
{
    if (!pszOld || !pszNew) return ERROR_INVALID_PARAMETER;
    return std::rename(pszOld, pszNew) == 0 ? NO_ERROR : dos_rc_from_errno(errno);
}
