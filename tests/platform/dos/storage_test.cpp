// The storage under a drive: rotating disks told from the rest through sysfs, and the bytes
// the process has read from devices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/dos/dos_private.h"
#include "tests/platform/dos/dos_test_util.h"

namespace {

void make_dirs(const std::string& path)
{
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

// A disk in a fake sysfs as the kernel lays it out: /sys/block/<disk>/<partition>, and
// /sys/dev/block/<major:minor> a link to either.
void add_disk(const std::string& sys, const char* disk, unsigned major, const char* rotational)
{
    std::string dir = sys + "/block/" + disk;
    make_dirs(dir + "/queue");
    if (rotational) write_file(dir + "/queue/rotational", std::string(rotational) + "\n");
    write_file(dir + "/uevent", std::string("MAJOR=") + std::to_string(major) +
                                    "\nMINOR=0\nDEVNAME=" + disk + "\nDEVTYPE=disk\n");
    std::string part = dir + "/" + disk + "1";
    make_dirs(part);
    write_file(part + "/uevent", std::string("MAJOR=") + std::to_string(major) +
                                     "\nMINOR=1\nDEVNAME=" + disk + "1\nDEVTYPE=partition\n");
    make_dirs(sys + "/dev/block");
    std::string base = sys + "/dev/block/" + std::to_string(major);
    symlink(("../../block/" + std::string(disk)).c_str(), (base + ":0").c_str());
    symlink(("../../block/" + std::string(disk) + "/" + disk + "1").c_str(), (base + ":1").c_str());
}

}  // namespace

TEST(Storage, RotatingDisksAndTheirPartitionsAreToldFromTheRest)
{
    std::string sys = fixture_dir("sysfs-rotating");
    add_disk(sys, "sda", 8, "1");        // a spinning disk
    add_disk(sys, "nvme0n1", 259, "0");  // solid state
    add_disk(sys, "vda", 254, "1");      // paravirtual: the flag is only the default
    add_disk(sys, "xvdb", 202, "1");
    add_disk(sys, "sdc", 65, nullptr);  // no queue file
    struct Case {
        unsigned major, minor;
        bool rotating;
    } cases[] = {{8, 0, true},    {8, 1, true},    {259, 0, false},
                 {259, 1, false}, {254, 0, false}, {254, 1, false},
                 {202, 1, false}, {65, 1, false},  {7, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(dos_block_rotating(sys.c_str(), c.major, c.minor), c.rotating)
            << c.major << ":" << c.minor;
}

TEST(Storage, ADriveWithoutABlockDeviceIsNotRotating)
{
    // /proc is a file system of major 0.
    use_drives("P=/proc");
    BOOL rotating = TRUE;
    EXPECT_EQ(DosQueryRotatingDisk("P:", &rotating), (APIRET)NO_ERROR);
    EXPECT_FALSE(rotating);
    EXPECT_EQ(DosQueryRotatingDisk("Q:", &rotating), (APIRET)ERROR_INVALID_DRIVE);
}

TEST(Storage, ReadsThatMissThePageCacheAreCounted)
{
    // O_DIRECT reads go to the device every time; a file system without it cannot show this.
    std::string file = fixture_dir("storage-reads") + "/data";
    write_file(file, std::string(1 << 20, 'x'));
    int fd = open(file.c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0) GTEST_SKIP() << "no O_DIRECT on " << file;
    uint64_t before = 0, after = 0;
    ASSERT_EQ(DosQueryStorageReads(&before), (APIRET)NO_ERROR);
    void* buf = nullptr;
    ASSERT_EQ(posix_memalign(&buf, 4096, 1 << 20), 0);
    ssize_t n = pread(fd, buf, 1 << 20, 0);
    close(fd);
    std::free(buf);
    if (n < 0) GTEST_SKIP() << "O_DIRECT read refused";
    ASSERT_EQ(DosQueryStorageReads(&after), (APIRET)NO_ERROR);
    EXPECT_GE(after - before, (uint64_t)n);
}
