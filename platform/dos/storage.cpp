// The storage under a drive: whether it is a rotating disk, and how much the process has read
// from storage devices so far, for a scan that tunes its threads to the device.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_private.h"

// The start of a small file (sysfs, procfs), at most 4 KiB; empty when it cannot be read.
static std::string head_of(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    return std::string(buf, n > 0 ? (size_t)n : 0);
}

// The value of "key=value" or "key: value" lines of such a file, or empty.
static std::string field_of(const std::string& text, const char* key)
{
    size_t len = std::strlen(key);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, len, key) == 0 && at + len < end &&
            (text[at + len] == '=' || text[at + len] == ':')) {
            size_t v = text.find_first_not_of(' ', at + len + 1);
            return v < end ? text.substr(v, end - v) : std::string();
        }
        at = end + 1;
    }
    return std::string();
}

bool dos_block_rotating(const char* sysfs, unsigned major, unsigned minor)
{
    std::string dev =
        std::string(sysfs) + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    // A partition's queue is its disk's, one directory up.
    std::string rotational = head_of(dev + "/queue/rotational");
    if (rotational.empty()) rotational = head_of(dev + "/../queue/rotational");
    if (rotational.compare(0, 1, "1") != 0) return false;
    // A paravirtual disk says "rotating" whatever lies behind it, and reads many requests
    // at once as fast as a solid-state one.
    std::string name = field_of(head_of(dev + "/uevent"), "DEVNAME");
    return name.compare(0, 2, "vd") != 0 && name.compare(0, 3, "xvd") != 0;
}

APIRET DosQueryRotatingDisk(PCSZ pszDrive, BOOL* pfRotating)
{
    if (!pszDrive || !pfRotating) return ERROR_INVALID_PARAMETER;
    *pfRotating = FALSE;
    char letter = pszDrive[0];
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || pszDrive[1] != ':') return ERROR_INVALID_DRIVE;
    std::string dir;
    if (!dos_drive_dir(letter - 'A', &dir)) return ERROR_INVALID_DRIVE;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return ERROR_PATH_NOT_FOUND;
    // Major 0 is a file system without a block device of its own (tmpfs, overlay, btrfs).
    if (major(st.st_dev) != 0 && dos_block_rotating("/sys", major(st.st_dev), minor(st.st_dev)))
        *pfRotating = TRUE;
    return NO_ERROR;
}

APIRET DosQueryStorageReads(uint64_t* pcbRead)
{
    if (!pcbRead) return ERROR_INVALID_PARAMETER;
    std::string bytes = field_of(head_of("/proc/self/io"), "read_bytes");
    if (bytes.empty()) return ERROR_NOT_SUPPORTED;
    *pcbRead = std::strtoull(bytes.c_str(), nullptr, 10);
    return NO_ERROR;
}
