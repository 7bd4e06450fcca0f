// Names: program paths <-> Linux paths, and the private directory of named objects.
#include <gtest/gtest.h>

#include "tests/platform/dos/dos_test_util.h"

// Checks how program paths and Linux paths translate into each other, and where named semaphores
// and pipes land on disk. The path test sets up drives, then feeds the result of one translation
// into the other. The object tests create a semaphore or a pipe and look at the file system with
// lstat. Working directory, drive map, umask and XDG_RUNTIME_DIR belong to the whole process, so a
// test that moves to another directory or runtime directory puts the usual one back at its end.
TEST(DosQueryHostName, ProgramAndLinuxPathsTranslateBothWays)
{
    std::string fix = fixture_dir("paths");
    // The drives nest on purpose: fix/inner/z lies under C, D and E, and comes back as E:\z
    // because E has the longest matching directory.
    use_drives("C=/;D=" + fix + ";E=" + fix + "/inner");
    mkdir((fix + "/inner").c_str(), 0755);
    char saved[4096];
    ASSERT_TRUE(getcwd(saved, sizeof saved));
    // The relative case depends on this: rel/x becomes fix/rel/x, and since D is fix, it comes
    // back as D:\rel\x.
    ASSERT_EQ(0, chdir(fix.c_str()));
    struct Case {
        std::string program;  // what the program passes
        std::string host;     // the Linux name
        std::string back;     // what DosQueryProgramName gives for host
    } cases[] = {
        {"C:", "/", "C:"},
        {"C:\\", "/", "C:"},
        {"C:\\usr\\lib", "/usr/lib", "C:\\usr\\lib"},
        {"c:/usr//lib\\", "/usr/lib", "C:\\usr\\lib"},
        {"D:", fix, "D:"},
        {"D:\\a\\b", fix + "/a/b", "D:\\a\\b"},
        {"D:\\a\xEF\x81\x9C"
         "b",
         fix + "/a\\b",
         "D:\\a\xEF\x81\x9C"
         "b"},
        {"D:\\100%\\x y", fix + "/100%/x y", "D:\\100%\\x y"},
        {"D:\\inner\\z", fix + "/inner/z", "E:\\z"},  // the longest match wins
        {"rel/x", fix + "/rel/x", "D:\\rel\\x"},      // a Linux path, from the cwd
        {fix + "/q", fix + "/q", "D:\\q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        char host[4096], prog[4096];
        ASSERT_EQ(NO_ERROR, DosQueryHostName(c.program.c_str(), host, sizeof host));
        EXPECT_EQ(c.host, host);
        ASSERT_EQ(NO_ERROR, DosQueryProgramName(host, prog, sizeof prog));
        EXPECT_EQ(c.back, prog);
    }
    // Four bytes cannot hold /usr/lib, which needs nine with its terminating zero.
    char small[4];
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryHostName("C:\\usr\\lib", small, sizeof small));
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryProgramName("/usr/lib", small, sizeof small));
    EXPECT_EQ(ERROR_INVALID_DRIVE, DosQueryHostName("Q:\\x", small, sizeof small));
    // With C gone no drive covers /usr, so there is no program name to give, whatever the buffer's
    // size.
    use_drives("D=" + fix);
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, DosQueryProgramName("/usr", small, sizeof small));
    ASSERT_EQ(0, chdir(saved));
}

static std::string runtime_dir()
{
    return karu3_test_home() + "/runtime";
}

TEST(NamedObjects, LiveInAPrivateDirectory)
{
    // With a umask of 077 a directory requested as 0777 would still come out as 0700. Clearing it
    // makes the modes below show what the creating code asked for.
    mode_t old = umask(0);
    HEV hev;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem("\\SEM32\\KARU3_NAMES", &hev, 0, FALSE));
    HPIPE pipe;
    ASSERT_EQ(NO_ERROR, DosCreateNPipe("\\PIPE\\KARU3_NAMES", &pipe, NP_ACCESS_OUTBOUND,
                                       NP_NOWAIT | 1, 260, 260, 50));
    umask(old);
    struct Case {
        std::string path;
        mode_t type, mode;
    } cases[] = {
        {runtime_dir() + "/karu3", S_IFDIR, 0700},
        {runtime_dir() + "/karu3/SEM32", S_IFDIR, 0700},
        {runtime_dir() + "/karu3/SEM32/KARU3_NAMES", S_IFIFO, 0600},
        {runtime_dir() + "/karu3/PIPE", S_IFDIR, 0700},
        {runtime_dir() + "/karu3/PIPE/KARU3_NAMES", S_IFIFO, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat st;
        // lstat does not follow links, so a symlink in one of these places fails the type check.
        ASSERT_EQ(0, lstat(c.path.c_str(), &st));
        EXPECT_EQ(c.type, st.st_mode & S_IFMT);
        EXPECT_EQ(c.mode, st.st_mode & 0777);
        EXPECT_EQ(geteuid(), st.st_uid);
    }
    // The name has to be free again before it is created in lower case further down.
    EXPECT_EQ(NO_ERROR, DosCloseEventSem(hev));
    EXPECT_EQ(NO_ERROR, DosClose(pipe));
    // Names ignore case, and only the two kinds of object exist.
    HEV other;
    EXPECT_EQ(ERROR_INVALID_NAME, DosCreateEventSem("\\PIPE\\X", &other, 0, FALSE));
    EXPECT_EQ(ERROR_INVALID_NAME, DosCreateEventSem("\\SEM32\\..", &other, 0, FALSE));
    EXPECT_EQ(ERROR_INVALID_NAME, DosCreateEventSem("\\SEM32", &other, 0, FALSE));
    ASSERT_EQ(NO_ERROR, DosCreateEventSem("\\sem32\\karu3_names", &other, 0, FALSE));
    HEV third;
    // The holder took the name in lower case, so this clash shows that both spellings are one
    // name.
    EXPECT_EQ(ERROR_DUPLICATE_NAME, DosCreateEventSem("\\SEM32\\KARU3_NAMES", &third, 0, FALSE));
    DosCloseEventSem(other);
}

TEST(NamedObjects, DirectoryThatIsASymlinkOrAnotherUsersIsRefused)
{
    std::string elsewhere = fixture_dir("elsewhere");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"symlink",
         [&](const std::string& d) { ASSERT_EQ(0, symlink(elsewhere.c_str(), d.c_str())); }},
        {"other user",
         [&](const std::string& d) {
             // The mode is the accepted 0700, which leaves the owner as the only thing wrong.
             ASSERT_EQ(0, mkdir(d.c_str(), 0700));
             ASSERT_EQ(0, chown(d.c_str(), 65534, 65534));
         }},
        {"a file", [&](const std::string& d) { write_file(d, ""); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory, rt0 to rt2, so one obstacle does not stand in the way
        // of the next.
        std::string rt = fixture_dir("rt" + std::to_string(n++));
        c.make(rt + "/karu3");
        setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
        HEV hev;
        EXPECT_NE(NO_ERROR, DosCreateEventSem("\\SEM32\\KARU3_REFUSED", &hev, 0, FALSE));
        HPIPE pipe;
        EXPECT_NE(NO_ERROR, DosCreateNPipe("\\PIPE\\KARU3_REFUSED", &pipe, NP_ACCESS_OUTBOUND,
                                           NP_NOWAIT | 1, 260, 260, 50));
    }
    setenv("XDG_RUNTIME_DIR", runtime_dir().c_str(), 1);
    struct stat st;
    // A refusal alone is not enough: nothing may have been created behind the symlink before the
    // call failed.
    EXPECT_NE(0, lstat((elsewhere + "/SEM32").c_str(), &st));
    EXPECT_NE(0, lstat((elsewhere + "/PIPE").c_str(), &st));
}

TEST(NamedObjects, WithoutRuntimeDirectoryTheyLiveInTmp)
{
    unsetenv("XDG_RUNTIME_DIR");
    // The directory in /tmp is shared by all runs of this user; the process id keeps two runs at
    // once from wanting the same name.
    std::string name = "KARU3_TMP_" + std::to_string(getpid());
    HEV hev;
    ASSERT_EQ(NO_ERROR, DosCreateEventSem(("\\SEM32\\" + name).c_str(), &hev, 0, FALSE));
    std::string dir = "/tmp/karu3-" + std::to_string(geteuid());
    struct stat st;
    ASSERT_EQ(0, lstat(dir.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    EXPECT_EQ(0, lstat((dir + "/SEM32/" + name).c_str(), &st));
    DosCloseEventSem(hev);
    // This entry lies outside the test's home directory, so the test removes it itself.
    unlink((dir + "/SEM32/" + name).c_str());
    setenv("XDG_RUNTIME_DIR", runtime_dir().c_str(), 1);
}
