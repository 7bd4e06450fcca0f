// Drives: KARU3_DRIVES, letters from the mount table that stay put, current disk and
// directory, file-system figures and attachment, and queries of a hung drive.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <chrono>
#include <map>

#include "platform/dos/kit/dos_hooks.h"
#include "tests/platform/dos/dos_test_util.h"

// Letter -> directory of every drive that exists now.
static std::map<char, std::string> drive_dirs()
{
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    std::map<char, std::string> out;
    // Bit 0 stands for A, so D is bit 3. A letter whose host name cannot be had is left out of the
    // result.
    for (int i = 0; i < 26; i++) {
        if (!(map & (1u << i))) continue;
        char name[3] = {(char)('A' + i), ':', 0};
        char host[4096];
        if (DosQueryHostName(name, host, sizeof host) == NO_ERROR) out[(char)('A' + i)] = host;
    }
    return out;
}

TEST(Karu3Drives, EntriesAreTakenOrNamedOnStderr)
{
    // Each case gives the whole variable, the drives it must yield and the entries it must
    // complain about. A lower-case letter counts as upper case, empty entries are skipped, and the
    // first of two entries for one letter wins. Relative paths, A and B, and anything not of the
    // form letter=path are refused without spoiling the entries beside them.
    std::string a = fixture_dir("da"), b = fixture_dir("db");
    struct Case {
        std::string value;  // of KARU3_DRIVES
        std::map<char, std::string> drives;
        std::vector<std::string> named;  // entries the error output must name
    } cases[] = {
        {"D=" + a + ";T=" + b, {{'D', a}, {'T', b}}, {}},
        {"e=" + a, {{'E', a}}, {}},
        {";;D=" + a + "/;", {{'D', a}}, {}},
        {"D=" + a + ";D=" + b, {{'D', a}}, {"D=" + b}},
        {"E=relative/dir;F=" + b, {{'F', b}}, {"E=relative/dir"}},
        {"A=" + a + ";B=" + b + ";C=" + a, {{'C', a}}, {"A=" + a, "B=" + b}},
        {"1=" + a + ";GG=" + b + ";H" + a, {}, {"1=" + a, "GG=" + b, "H" + a}},
        {"Z=" + a + "//x/../", {{'Z', a}}, {}},
    };
    // Makes the path of the Z entry, which goes into x and out again, lead through a real
    // directory.
    mkdir((a + "/x").c_str(), 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string err;
        std::map<char, std::string> got;
        {
            // The capture covers both calls, as drive_dirs queries the drives again. Its text has
            // to be read before the block ends, since the file's path goes with the object.
            CapturedStderr cap;
            use_drives(c.value);
            got = drive_dirs();
            err = cap.text();
        }
        EXPECT_EQ(c.drives, got);
        for (const auto& n : c.named)
            EXPECT_NE(std::string::npos, err.find("\"" + n + "\"")) << err;
        // Accepted spellings must not cause a warning either, so a case with nothing to name
        // expects silence.
        if (c.named.empty()) {
            EXPECT_EQ("", err);
        }
    }
}

TEST(DosQueryCurrentDisk, MountTableGivesLettersThatStayPut)
{
    std::string fix = fixture_dir("mountinfo");
    write_file(fix + "/a-file", "");
    // Writes a mount table in the format of /proc/self/mountinfo, points the drive code at it and
    // returns the drives found. The first mount of a call becomes "20 1 8:1 / / rw - ext4
    // /dev/sda1 rw": the mount point follows the second-last slash field, the type and source
    // follow the dash.
    auto table = [&](const std::vector<std::string>& mounts) {
        std::string text;
        int id = 20;
        for (const auto& m : mounts)
            text += std::to_string(id++) + " 1 8:1 / " + m + "\n";
        write_file(fix + "/mi", text);
        dos_hook_mountinfo_file((fix + "/mi").c_str());
        // KARU3_DRIVES from an earlier test would otherwise name the drives in place of the table.
        unsetenv("KARU3_DRIVES");
        return drive_dirs();
    };
    // The table writes a space in a mount point as octal \040, so the stick has to come out as
    // "USB STICK".
    const std::string root = "/ rw - ext4 /dev/sda1 rw", home = "/home rw - ext4 /dev/sda2 rw",
                      data = "/mnt/data rw - xfs /dev/sdb1 rw",
                      usb = "/run/media/u/USB\\040STICK rw - vfat /dev/sdc1 rw",
                      nfs = "/net/share rw - nfs4 server:/export rw",
                      srv = "/srv rw - btrfs /dev/sdd rw";
    // None of these may get a letter: kernel and memory file systems, a squashfs image, and a
    // mount whose target is a file.
    const std::vector<std::string> system_mounts = {
        "/proc rw - proc proc rw",
        "/sys rw - sysfs sysfs rw",
        "/sys/fs/cgroup rw - cgroup2 cgroup2 rw",
        "/dev rw - devtmpfs udev rw",
        "/dev/shm rw - tmpfs tmpfs rw",
        "/run rw - tmpfs tmpfs rw",
        "/run/user/1000 rw - tmpfs tmpfs rw",
        "/snap/core/42 ro - squashfs /dev/loop3 ro",
        "/proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw",
        fix + "/a-file rw - ext4 /dev/sda1 rw",  // a bind-mounted file
    };
    std::vector<std::string> first = {root, home};
    // They stand between /home and /mnt/data, so a letter wasted on one of them would push
    // /mnt/data past E.
    first.insert(first.end(), system_mounts.begin(), system_mounts.end());
    first.insert(first.end(), {data, usb, nfs});
    std::map<char, std::string> expect = {{'C', "/"},
                                          {'D', "/home"},
                                          {'E', "/mnt/data"},
                                          {'F', "/run/media/u/USB STICK"},
                                          {'G', "/net/share"}};
    EXPECT_EQ(expect, table(first));

    // /mnt/data goes, /srv comes: /srv takes a letter nobody had, the others keep theirs.
    EXPECT_EQ((std::map<char, std::string>{{'C', "/"},
                                           {'D', "/home"},
                                           {'F', "/run/media/u/USB STICK"},
                                           {'G', "/net/share"},
                                           {'H', "/srv"}}),
              table({root, home, usb, nfs, srv}));
    // Back in another order: every file system gets its old letter again.
    expect['H'] = "/srv";
    // /srv now comes second in the table and still has to be H; letters handed out by position
    // would make it D.
    EXPECT_EQ(expect, table({root, srv, nfs, data, usb, home}));

    struct stat st;
    // The letters given out are kept in this file, which only its owner may read or write.
    ASSERT_EQ(0, stat((karu3_test_home() + "/state/karu3/drives").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    FSQBUFFER2 q;
    ULONG len = sizeof q;
    ASSERT_EQ(NO_ERROR, DosQueryFSAttach("G:", 0, FSAIL_QUERYNAME, &q, &len));
    EXPECT_EQ(FSAT_REMOTEDRV, q.iType);
    EXPECT_STREQ("nfs4", q.szFSDName);
    EXPECT_STREQ("server:/export", q.rgFSAData);
    EXPECT_STREQ("G:", q.szName);
    // The call takes the length by pointer and can change it, so it is set again before each
    // query.
    len = sizeof q;
    ASSERT_EQ(NO_ERROR, DosQueryFSAttach("d:", 0, FSAIL_QUERYNAME, &q, &len));
    EXPECT_EQ(FSAT_LOCALDRV, q.iType);
    EXPECT_STREQ("ext4", q.szFSDName);
    len = sizeof q;
    EXPECT_EQ(ERROR_INVALID_DRIVE, DosQueryFSAttach("Q:", 0, FSAIL_QUERYNAME, &q, &len));
    // Takes the made-up mount table away again, so later tests do not see it.
    dos_hooks_reset();
}

TEST(DosQueryCurrentDisk, CurrentDriveAndDirectoryFollowTheWorkingDirectory)
{
    std::string fix = fixture_dir("cwd");
    std::string sub = fix + "/sub";
    mkdir(sub.c_str(), 0755);
    mkdir((sub + "/deep").c_str(), 0755);
    // A backslash is legal in a host name but separates directories in program form. It is shown
    // as U+F05C, the bytes EF 81 9C: 0xF000 plus 0x5C, the code of the backslash.
    mkdir((sub + "/deep/back\\slash").c_str(), 0755);
    mkdir((fix + "/other").c_str(), 0755);
    char saved[4096];
    ASSERT_TRUE(getcwd(saved, sizeof saved));
    // E lies inside D. A working directory below sub belongs to both, and the drive with the
    // longer path must win.
    use_drives("D=" + fix + ";E=" + sub);
    struct Case {
        std::string cwd;
        ULONG disk;
        std::string dir;
    } cases[] = {
        {sub + "/deep", 5, "deep"},
        {sub + "/deep/back\\slash", 5, "deep\\back\xEF\x81\x9Cslash"},
        {sub, 5, ""},
        {fix + "/other", 4, "other"},
        {fix, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cwd);
        ASSERT_EQ(0, chdir(c.cwd.c_str()));
        ULONG disk = 0, map = 0;
        ASSERT_EQ(NO_ERROR, DosQueryCurrentDisk(&disk, &map));
        EXPECT_EQ(c.disk, disk);
        // Bits 3 and 4 are D and E, while the disk number counts from 1: D is 4 and E is 5.
        EXPECT_EQ((1u << 3) | (1u << 4), map);
        char dir[260];
        ULONG len = sizeof dir;
        // Drive number 0 means the current drive here.
        ASSERT_EQ(NO_ERROR, DosQueryCurrentDir(0, dir, &len));
        EXPECT_EQ(c.dir, dir);
        // One byte holds just the terminator, enough for a drive's root but for nothing else. The
        // call then reports the size needed: "deep" takes 4 + 1 = 5.
        len = 1;
        if (!c.dir.empty()) {
            EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryCurrentDir(0, dir, &len));
            EXPECT_EQ(c.dir.size() + 1, len);
        }
    }
    ASSERT_EQ(0, chdir((sub + "/deep").c_str()));
    // Choosing a drive moves the process to that drive's root, so the working directory leaves
    // sub/deep for fix.
    EXPECT_EQ(NO_ERROR, DosSetDefaultDisk(4));
    char now[4096];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(fix, now);
    // F has no entry in the drive table, and 0 does not stand for the current drive in this call.
    EXPECT_EQ(ERROR_INVALID_DRIVE, DosSetDefaultDisk(6));
    EXPECT_EQ(ERROR_INVALID_DRIVE, DosSetDefaultDisk(0));
    ASSERT_EQ(0, chdir(saved));
}

TEST(DosQueryFSInfo, FiguresLabelAndAttachOfADrive)
{
    std::string fix = fixture_dir("fsinfo-directory");
    use_drives("T=" + fix);
    FSALLOCATE fa;
    ASSERT_EQ(NO_ERROR, DosQueryFSInfo(20, FSIL_ALLOC, &fa, sizeof fa));
    struct statvfs sv;
    ASSERT_EQ(0, statvfs(fix.c_str(), &sv));
    // Just the product is compared, so how an allocation unit is split into sectors is left open.
    EXPECT_EQ((uint64_t)sv.f_frsize, (uint64_t)fa.cSectorUnit * fa.cbSector);
    EXPECT_EQ((uint64_t)sv.f_blocks, fa.cUnit);
    // Free blocks move while other tests write; they stay close. Available is what the user
    // may still use, free also counts the blocks kept for root.
    EXPECT_NEAR((double)sv.f_bavail, (double)fa.cUnitAvail, (double)sv.f_blocks / 100 + 1000);
    // The margin is one percent of the disk plus 1000 blocks: 11000 on a disk of 1000000.
    EXPECT_NEAR((double)sv.f_bfree, (double)fa.cUnitFree, (double)sv.f_blocks / 100 + 1000);

    FSINFO fi;
    ASSERT_EQ(NO_ERROR, DosQueryFSInfo(20, FSIL_VOLSER, &fi, sizeof fi));
    // The label is the start of the drive's host path, cut to 11 characters, and the count leaves
    // out the terminator. "/tmp/x/fsinfo-directory" would give "/tmp/x/fsin".
    EXPECT_EQ(11u, fi.cch);
    EXPECT_EQ(fix.substr(0, 11), fi.szVolLabel);

    FSQBUFFER2 q;
    ULONG len = sizeof q;
    ASSERT_EQ(NO_ERROR, DosQueryFSAttach("T:", 0, FSAIL_QUERYNAME, &q, &len));
    // The mount's type as util-linux sees it.
    std::string cmd = "findmnt -n -o FSTYPE --target '" + fix + "' > '" + fix + "/type'";
    // Where findmnt is absent or fails, the type goes unchecked and the test carries on.
    if (system(cmd.c_str()) == 0) {
        std::string type = read_file(fix + "/type");
        while (!type.empty() && type.back() == '\n')
            type.pop_back();
        EXPECT_EQ(type, q.szFSDName);
    }
    // Holds as long as the test's home lies on a local file system.
    EXPECT_EQ(FSAT_LOCALDRV, q.iType);
    EXPECT_EQ(strlen(q.szFSDName), q.cbFSDName);

    // Bad calls.
    EXPECT_EQ(ERROR_INVALID_DRIVE, DosQueryFSInfo(4, FSIL_ALLOC, &fa, sizeof fa));
    // Eight bytes are too few for the structure, which must be refused rather than filled in part.
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryFSInfo(20, FSIL_ALLOC, &fa, 8));
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryFSInfo(20, FSIL_VOLSER, &fi, 4));
    len = 16;
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryFSAttach("T:", 0, FSAIL_QUERYNAME, &q, &len));
    // After the refusal the length holds the size a second call would need.
    EXPECT_EQ(sizeof q, len);
    EXPECT_EQ(0u, DosError(FERR_DISABLEHARDERR));
}

TEST(DosQueryFSInfo, HungDrivesAreNotReadyWithinTwoSecondsTogether)
{
    std::string fix = fixture_dir("hung");
    // All four letters share one directory, so W, which is not made to hang, shows that the hang
    // belongs to the letter and not to the path.
    use_drives("T=" + fix + ";U=" + fix + ";V=" + fix + ";W=" + fix);
    for (char l : {'T', 'U', 'V'})
        dos_hook_drive_hang(l, TRUE);
    auto start = std::chrono::steady_clock::now();
    ULONG disk, map;
    ASSERT_EQ(NO_ERROR, DosQueryCurrentDisk(&disk, &map));  // starts every drive's query
    FSALLOCATE fa;
    // T, U and V are drives 20 to 22. Their queries run side by side, so one wait of two seconds
    // serves all three; waiting for each in turn would take six.
    for (ULONG d : {20u, 21u, 22u})
        EXPECT_EQ(ERROR_NOT_READY, DosQueryFSInfo(d, FSIL_ALLOC, &fa, sizeof fa));
    EXPECT_EQ(NO_ERROR, DosQueryFSInfo(23, FSIL_ALLOC, &fa, sizeof fa));
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound proves that the calls did wait; the upper one leaves room for a slow machine
    // but not for a second full wait.
    EXPECT_GE(secs, 1.9);
    EXPECT_LT(secs, 3.0);
    // A drive that hangs on answers at once the next time, not after another 2 s.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(ERROR_NOT_READY, DosQueryFSInfo(20, FSIL_ALLOC, &fa, sizeof fa));
    FSINFO fi;
    EXPECT_EQ(ERROR_NOT_READY, DosQueryFSInfo(21, FSIL_VOLSER, &fi, sizeof fi));
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Covers both calls, so the quick answer holds for another drive and another information level
    // too.
    EXPECT_LT(secs, 0.5);
    // When the mount comes back, so does the drive.
    dos_hooks_reset();
    bool back = false;
    // The drive need not be ready the moment the hang ends, so it is asked up to 100 times with 10
    // ms between.
    for (int i = 0; i < 100 && !back; i++) {
        back = DosQueryFSInfo(20, FSIL_ALLOC, &fa, sizeof fa) == NO_ERROR;
        if (!back) DosSleep(10);
    }
    EXPECT_TRUE(back);
}
