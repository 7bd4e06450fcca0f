// Removing a directory for good and to the trash: what goes, what stays and why, links swapped
// in after the question, mount points below, the drive's root, and the trash's own layout.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "platform/dos.h"
#include "tests/platform/dos/dos_test_util.h"
#include "tests/support/launch.h"

namespace fs = std::filesystem;

namespace {

// Checks the removal of directory trees and single files, for good and to the trash, on real
// files. Each test gets a fresh tree on drive T: big is there to be removed and holds a link to
// victim, whose file keep must survive. The tree calls answer twice: the return value says whether
// the removal ran, and the REMOVEREPORT says what stayed and why. Tests that need mounts or
// another user run in a child process, where exit code 77 means the system did not permit the
// setup and the test is skipped, and other codes from 1 up name the check that failed.
class Remove : public ::testing::Test {
  protected:
    void SetUp() override
    {
        root = fixture_dir("remove", true);
        // The tests share one directory, so whatever an earlier one left is cleared first.
        fs::remove_all(root);
        fs::create_directories(root + "/victim");
        write_file(root + "/victim/keep", "precious");
        fs::create_directories(root + "/big/a/b");
        fs::create_directories(root + "/big/c");
        write_file(root + "/big/f", std::string(5000, 'x'));
        write_file(root + "/big/a/b/g", std::string(7000, 'y'));
        // The trap in the tree: a removal that followed this link would take victim/keep with it.
        fs::create_symlink(root + "/victim", root + "/big/c/link");
        use_drives("T=" + root);
        // The trash in the home directory hangs off this path. It lies beside the drive's
        // directory, not in it, so a test can mount a file system over root and leave the trash
        // outside.
        data_home = root + "/../data";
        fs::create_directories(data_home);
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    std::string root, data_home;
};

}  // namespace

TEST_F(Remove, DeleteTakesTheWholeTreeAndNeverWhatALinkLeadsTo)
{
    REMOVEREPORT r;
    ASSERT_EQ(DosDeleteTree("T:\\big", &r), 0u);
    EXPECT_EQ(r.rcFirst, 0u);
    // A return value of 0 does not prove an empty result, since a removal that leaves things
    // behind returns 0 as well; rcFirst and cLeft tell the difference.
    EXPECT_EQ(r.cLeft, 0u);
    EXPECT_FALSE(fs::exists(root + "/big"));
    EXPECT_EQ(read_file(root + "/victim/keep"), "precious");
}

TEST_F(Remove, ADirectorySwappedForALinkAfterTheQuestionIsNotFollowed)
{
    // The user said yes to T:\big; then big became a link to the victim, or a parent did.
    fs::rename(root + "/big", root + "/was-big");
    fs::create_directory_symlink(root + "/victim", root + "/big");
    REMOVEREPORT r;
    EXPECT_EQ(DosDeleteTree("T:\\big", &r), (APIRET)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosTrashTree("T:\\big", &r), (APIRET)ERROR_PATH_NOT_FOUND);
    // Makes T:\big\a a real directory when seen through the link. Without it the path would be
    // missing anyway, and the error would not show that a link in a parent is refused.
    fs::create_directories(root + "/victim/a");
    EXPECT_EQ(DosDeleteTree("T:\\big\\a", &r), (APIRET)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(read_file(root + "/victim/keep"), "precious");
    EXPECT_TRUE(fs::exists(root + "/victim/a"));
    EXPECT_TRUE(fs::is_symlink(root + "/big"));
}

TEST_F(Remove, TheDrivesRootAndPathsOutsideTheDriveAreRefused)
{
    REMOVEREPORT r;
    // Paths with .. are refused for their form, even where they would lead back into the drive. A
    // file gives the same error as a missing path, because the tree calls take directories only.
    const struct {
        const char* path;
        APIRET rc;
    } cases[] = {
        {"T:", ERROR_ACCESS_DENIED},           {"T:\\", ERROR_ACCESS_DENIED},
        {"T:\\big\\..", ERROR_INVALID_NAME},   {"T:\\..\\remove", ERROR_INVALID_NAME},
        {"Q:\\big", ERROR_INVALID_DRIVE},      {"/tmp", ERROR_INVALID_NAME},
        {"T:\\nowhere", ERROR_PATH_NOT_FOUND}, {"T:\\big\\f", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DosDeleteTree(c.path, &r), c.rc) << c.path;
        EXPECT_EQ(DosTrashTree(c.path, &r), c.rc) << c.path;
    }
    EXPECT_TRUE(fs::exists(root + "/big/f"));
    EXPECT_TRUE(fs::exists(root + "/victim/keep"));
}

TEST_F(Remove, MountPointsBelowStayWithTheirContents)
{
    fs::create_directories(root + "/big/bind");
    fs::create_directories(root + "/big/a/tmp");
    int code = run_in_child([&] {
        // A mount namespace of its own lets the mounts vanish with the child.
        if (unshare(CLONE_NEWNS) != 0) return 77;
        // Where / is a shared mount, new mounts would spread back to the parent's namespace;
        // making everything private stops that.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        // A bind mount of the same file system keeps its device; a tmpfs has its own.
        std::string bind = root + "/big/bind", tmp = root + "/big/a/tmp";
        // Device numbers alone do not reveal this mount, and what lies in it is the victim itself,
        // so a removal that walked in would destroy keep.
        if (mount((root + "/victim").c_str(), bind.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 77;
        if (mount("karu3test", tmp.c_str(), "tmpfs", 0, "size=1m") != 0) return 77;
        write_file(tmp + "/on-the-other-fs", "kept");
        REMOVEREPORT r;
        // The call succeeds although parts stay; the reason is in the report.
        if (DosDeleteTree("T:\\big", &r) != 0) return 1;
        if (r.rcFirst != ERROR_NOT_SAME_DEVICE) return 2;
        std::string first = r.achFirst;
        // Directory entries come in no fixed order, so either mount point may be met first.
        if (first != "T:\\big\\bind" && first != "T:\\big\\a\\tmp") return 3;
        if (read_file(tmp + "/on-the-other-fs") != "kept") return 4;
        // The neighbours of the mount points must go: a itself stays because it holds one, but a/b
        // does not.
        if (fs::exists(root + "/big/f") || fs::exists(root + "/big/a/b")) return 5;
        if (read_file(bind + "/keep") != "precious") return 6;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "no permission to mount here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(root + "/victim/keep"), "precious");
    // Out here the mount is not visible; what is left is the plain directory it was mounted on.
    EXPECT_TRUE(fs::exists(root + "/big/bind"));
}

TEST_F(Remove, WhatCannotBeRemovedIsReportedAndTheRestGoes)
{
    fs::create_directories(root + "/big/locked");
    write_file(root + "/big/locked/inside", std::string(3000, 'z'));
    // lchown changes the link itself, so the victim keeps its owner. The iterator does not yield
    // big, which is why it is changed separately below.
    for (const auto& e : fs::recursive_directory_iterator(root + "/big"))
        lchown(e.path().c_str(), kNobody, kNobody);
    chown((root + "/big").c_str(), kNobody, kNobody);
    // Removing big needs write permission in its parent. With that granted, big can stay only
    // because something is left inside.
    chown(root.c_str(), kNobody, kNobody);
    // Unlinking needs write permission on the directory, not on the file, so inside cannot go even
    // though its owner is asking.
    chmod((root + "/big/locked").c_str(), 0555);
    int code = run_in_child([&] {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 77;
        REMOVEREPORT r;
        if (DosDeleteTree("T:\\big", &r) != 0) return 1;
        if (r.rcFirst != ERROR_ACCESS_DENIED) return 2;
        // The report names the cause, the innermost file, not the directories that stay only
        // because they are not empty.
        if (std::string(r.achFirst) != "T:\\big\\locked\\inside") return 3;
        if (r.cLeft != 3) return 4;  // the file, its directory, big itself
        // A lower bound, since the two directories may add bytes of their own to the 3000 of the
        // file.
        if (r.cbLeft < 3000) return 5;
        if (std::string(r.achReason).empty()) return 6;
        return 0;
    });
    chown(root.c_str(), 0, 0);
    if (code == 77) GTEST_SKIP() << "cannot become another user";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(root + "/big/locked/inside"));
    EXPECT_FALSE(fs::exists(root + "/big/f"));
    EXPECT_FALSE(fs::exists(root + "/big/a"));
    chmod((root + "/big/locked").c_str(), 0755);
}

TEST_F(Remove, TrashFollowsTheFreedesktopLayoutAndNumbersATakenName)
{
    // A second directory with the same last name, so that the two collide in the trash.
    fs::create_directories(root + "/other/big");
    write_file(root + "/other/big/x", "second");
    REMOVEREPORT r;
    ASSERT_EQ(DosTrashTree("T:\\big", &r), 0u);
    EXPECT_EQ(r.rcFirst, 0u);
    ASSERT_EQ(DosTrashTree("T:\\other\\big", &r), 0u);
    EXPECT_FALSE(fs::exists(root + "/big"));
    std::string trash = data_home + "/Trash";
    EXPECT_EQ(read_file(trash + "/files/big/a/b/g"), std::string(7000, 'y'));
    // The number goes on the file and on its info entry alike, big.2 and big.2.trashinfo, so the
    // pair can still be matched.
    EXPECT_EQ(read_file(trash + "/files/big.2/x"), "second");
    std::string real = fs::canonical(root).string();
    std::regex info("\\[Trash Info\\]\nPath=" + real +
                    "/big\nDeletionDate=" + "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    // regex_match must cover the whole text, so a further line in the info file would fail here.
    EXPECT_TRUE(std::regex_match(read_file(trash + "/info/big.trashinfo"), info))
        << read_file(trash + "/info/big.trashinfo");
    EXPECT_NE(read_file(trash + "/info/big.2.trashinfo").find("Path=" + real + "/other/big\n"),
              std::string::npos);
    EXPECT_EQ(read_file(root + "/victim/keep"), "precious");
}

TEST_F(Remove, TrashOnAnotherFileSystemIsItsOwnDotTrashOfTheUser)
{
    int code = run_in_child([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        // Mounted over the fixture, this hides the tree from SetUp, so the test builds its own
        // below.
        if (mount("karu3test", root.c_str(), "tmpfs", 0, "size=1m") != 0) return 77;
        fs::create_directories(root + "/sub/dir name");
        write_file(root + "/sub/dir name/f", "moved");
        use_drives("T=" + root);
        REMOVEREPORT r;
        if (DosTrashTree("T:\\sub\\dir name", &r) != 0 || r.rcFirst) return 1;
        // A rename cannot cross file systems, so the trash is expected at the top of the mounted
        // one, with the user id in its name.
        std::string own = root + "/.Trash-" + std::to_string(getuid());
        if (read_file(own + "/files/dir name/f") != "moved") return 2;
        std::string info = read_file(own + "/info/dir name.trashinfo");
        // In this trash the path is relative to the top of the file system, while the one in the
        // home directory records it in full. The space is written as %20.
        if (info.find("Path=sub/dir%20name\n") == std::string::npos) return 3;
        if ((fs::status(own).permissions() & fs::perms::all) != fs::perms::owner_all) return 4;
        if (fs::exists(data_home + "/Trash/files/dir name")) return 5;
        return 0;
    });
    if (code == 77) GTEST_SKIP() << "no permission to mount here";
    EXPECT_EQ(code, 0);
}

TEST_F(Remove, AFileGoesOnlyWhenARegularFileStandsThereAndNeverThroughALink)
{
    // What stands at T:\big\f when the removal comes, and whether it goes.
    struct Case {
        const char* what;
        std::function<void(const std::string& at)> make;
        APIRET rc;
    };
    const std::string victim = root + "/victim/keep";
    const Case cases[] = {
        {"a regular file", [](const std::string&) {}, NO_ERROR},
        {"a link to a file",
         [&](const std::string& at) {
             fs::remove(at);
             fs::create_symlink(victim, at);
         },
         ERROR_PATH_NOT_FOUND},
        {"a directory",
         [](const std::string& at) {
             fs::remove(at);
             fs::create_directory(at);
         },
         ERROR_PATH_NOT_FOUND},
        {"a named pipe",
         [](const std::string& at) {
             fs::remove(at);
             mkfifo(at.c_str(), 0600);
         },
         ERROR_PATH_NOT_FOUND},
    };
    for (bool to_trash : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (to_trash ? ", to the trash" : ", for good"));
            std::string at = root + "/big/f";
            // The case before may have left a link, a directory or a pipe here, and remove_all
            // clears each of them without following the link.
            fs::remove_all(at);
            write_file(at, std::string(5000, 'x'));
            // An f left from an earlier case would make the next one a numbered name, and would
            // also upset the check that nothing reached the trash.
            fs::remove_all(data_home + "/Trash");
            c.make(at);
            APIRET rc = to_trash ? DosTrashFile("T:\\big\\f") : DosDeleteFile("T:\\big\\f");
            EXPECT_EQ(rc, c.rc);
            // symlink_status looks at the link itself; a plain exists would follow it and answer
            // for the victim. What was refused must still be standing.
            EXPECT_EQ(fs::exists(fs::symlink_status(at)), c.rc != NO_ERROR);
            EXPECT_EQ(read_file(victim), "precious");
            EXPECT_EQ(fs::exists(data_home + "/Trash/files/f"), to_trash && c.rc == NO_ERROR);
            if (to_trash && c.rc == NO_ERROR) {
                EXPECT_EQ(read_file(data_home + "/Trash/files/f"), std::string(5000, 'x'));
                EXPECT_NE(read_file(data_home + "/Trash/info/f.trashinfo")
                              .find("Path=" + fs::canonical(root).string() + "/big/f\n"),
                          std::string::npos);
            }
        }
    // The drive's root is no file, and a directory's path names none.
    EXPECT_NE(DosDeleteFile("T:\\"), (APIRET)NO_ERROR);
    // The mirror of the tree calls, which refuse a file with the same error.
    EXPECT_EQ(DosDeleteFile("T:\\big"), (APIRET)ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(fs::is_directory(root + "/big"));
}
