// Report and log targets: appended regular files, refused symlinks, FIFOs and directories,
// the devices NUL and CON, and the spooler lp fed on its standard input.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/platform/dos/dos_test_util.h"

static APIRET append(const std::string& name, const std::string& text)
{
    HFILE h;
    APIRET rc = DosOpenAppend(name.c_str(), &h);
    if (rc) return rc;
    ULONG n = 0;
    rc = DosWrite(h, text.data(), (ULONG)text.size(), &n);
    // Closes after a failed write as well, so no handle is left open.
    APIRET close_rc = DosClose(h);
    // A write that reports success but took fewer bytes gets a code of the test's own, so it
    // cannot pass as NO_ERROR.
    if (rc == NO_ERROR && n != text.size()) return 9999;
    return rc ? rc : close_rc;
}

TEST(DosOpenAppend, AppendsToAPrivateRegularFile)
{
    std::string fix = fixture_dir("append");
    // With no mask, the mode 0600 checked below has to come from the open itself; a mask of 077
    // would turn even 0666 into 0600.
    mode_t old = umask(0);
    ASSERT_EQ(NO_ERROR, append(fix + "/KARU3.LOG", "first\n"));
    umask(old);
    // The percent sign must arrive unchanged, which it would not if the text were used as a
    // format.
    ASSERT_EQ(NO_ERROR, append(fix + "/KARU3.LOG", "second 100%s\n"));
    EXPECT_EQ("first\nsecond 100%s\n", read_file(fix + "/KARU3.LOG"));
    struct stat st;
    ASSERT_EQ(0, stat((fix + "/KARU3.LOG").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // An existing file keeps its mode and content.
    write_file(fix + "/existing", "old\n");
    chmod((fix + "/existing").c_str(), 0640);
    ASSERT_EQ(NO_ERROR, append(fix + "/existing", "new\n"));
    EXPECT_EQ("old\nnew\n", read_file(fix + "/existing"));
    // Relative to the working directory, and in program form.
    char saved[4096];
    ASSERT_TRUE(getcwd(saved, sizeof saved));
    ASSERT_EQ(0, chdir(fix.c_str()));
    ASSERT_EQ(NO_ERROR, append("report.txt", "r\n"));
    ASSERT_EQ(0, chdir(saved));
    EXPECT_EQ("r\n", read_file(fix + "/report.txt"));
    // The drive leads to the same directory, so this line has to land behind the one written by
    // relative name.
    use_drives("T=" + fix);
    ASSERT_EQ(NO_ERROR, append("T:\\report.txt", "p\n"));
    EXPECT_EQ("r\np\n", read_file(fix + "/report.txt"));
}

TEST(DosOpenAppend, RefusesWhatIsNoRegularFile)
{
    std::string fix = fixture_dir("refuse");
    write_file(fix + "/target", "keep\n");
    ASSERT_EQ(0, symlink("target", (fix + "/link").c_str()));
    ASSERT_EQ(0, symlink("missing", (fix + "/dangling").c_str()));
    ASSERT_EQ(0, mkfifo((fix + "/fifo").c_str(), 0600));
    ASSERT_EQ(0, mkfifo((fix + "/fifo-read").c_str(), 0600));
    // Opening without blocking succeeds before any writer is there. With a reader present, a plain
    // open for writing would succeed too, so this FIFO has to be refused for its type; the other
    // one has no reader.
    int reader = open((fix + "/fifo-read").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(0, mkdir((fix + "/dir").c_str(), 0755));
    for (const char* name : {"link", "dangling", "fifo", "fifo-read", "dir", "missing-dir/x"}) {
        SCOPED_TRACE(name);
        HFILE h;
        EXPECT_NE(NO_ERROR, DosOpenAppend((fix + "/" + name).c_str(), &h));
    }
    EXPECT_EQ("keep\n", read_file(fix + "/target"));
    struct stat st;
    EXPECT_NE(0, stat((fix + "/missing").c_str(), &st));  // the dangling link made nothing
    char buf[16];
    // Both 0 (no writer) and -1 (nothing to read yet) mean that nothing came.
    EXPECT_GE(0, read(reader, buf, sizeof buf));  // no byte reached the reader
    close(reader);
}

TEST(DosOpenAppend, NulDiscardsAndConWritesStandardOutput)
{
    std::string fix = fixture_dir("devices");
    for (const char* nul : {"NUL", "nul", "NUL:"})
        EXPECT_EQ(NO_ERROR, append(nul, "gone\n"));
    struct stat st;
    // The name must not have made an ordinary file in the working directory.
    EXPECT_NE(0, stat("NUL", &st));
    // Output still buffered would otherwise end up in the file that takes the place of descriptor
    // 1.
    fflush(stdout);
    int saved = dup(1);
    int fd = open((fix + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
    // The results are kept and checked after descriptor 1 is restored, since a failure message
    // printed now would go into the file.
    APIRET rc1 = append("CON", "to the console\n");
    APIRET rc2 = append("con", "again\n");
    dup2(saved, 1);
    close(saved);
    EXPECT_EQ(NO_ERROR, rc1);
    EXPECT_EQ(NO_ERROR, rc2);
    EXPECT_EQ("to the console\nagain\n", read_file(fix + "/stdout"));
}

// A directory with an `lp` that does what `script` says, first on PATH.
static std::string fake_lp(const std::string& dir, const std::string& script)
{
    mkdir(dir.c_str(), 0755);
    write_file(dir + "/lp", "#!/bin/sh\n" + script + "\n");
    // write_file creates files without execute permission, and PATH lookup needs it.
    chmod((dir + "/lp").c_str(), 0755);
    return dir;
}

TEST(DosOpenAppend, PrinterGoesThroughTheSpooler)
{
    // By default this signal ends the process. The last case writes to an lp that has already
    // gone, so the test also fails if the signal gets through.
    signal(SIGPIPE, SIG_DFL);
    std::string fix = fixture_dir("spool");
    std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    std::string printed = fix + "/printed";
    struct Case {
        const char* device;
        std::string script;
        size_t size;
        bool open_ok, write_ok, close_ok;
    } cases[] = {
        {"PRN", "cat > '" + printed + "'; echo request id is fake-1", 100, true, true, true},
        {"LPT1", "cat > '" + printed + "'", 70000, true, true, true},
        {"lpt3", "cat > '" + printed + "'; exit 3", 100, true, true, false},
        {"PRN", "exit 1", 1 << 20, true, false, false},  // takes nothing: the writes fail
    };
    // 100 bytes fit into a pipe, so lp's exit code 3 shows up at the close. 70000 exceed the usual
    // 65536 of a Linux pipe and need lp to read along; the 1048576 of the last case cannot be
    // swallowed by the pipe, so the write itself must fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        unlink(printed.c_str());
        // Each case has its own bin directory, numbered by its index. The old PATH stays behind
        // it, as the script needs cat.
        setenv("PATH",
               (fake_lp(fix + "/bin" + std::to_string(&c - cases), c.script) + ":" + saved_path)
                   .c_str(),
               1);
        HFILE h;
        ASSERT_EQ(c.open_ok, DosOpenAppend(c.device, &h) == NO_ERROR);
        std::string text(c.size, 'r');
        ULONG n;
        APIRET wrc = DosWrite(h, text.data(), (ULONG)text.size(), &n);
        EXPECT_EQ(c.write_ok, wrc == NO_ERROR) << wrc;
        EXPECT_EQ(c.close_ok, DosClose(h) == NO_ERROR);
        // Read after the close, which has to wait for lp to know its exit code; the text is
        // complete even when that code is 3.
        if (c.write_ok) {
            EXPECT_EQ(text, read_file(printed));
        }
    }
    // No spooler at all: the target cannot be opened.
    setenv("PATH", (fix + "/empty-bin").c_str(), 1);
    HFILE h;
    EXPECT_NE(NO_ERROR, DosOpenAppend("PRN", &h));
    setenv("PATH", saved_path.c_str(), 1);
}

TEST(DosWrite, FullDiskIsAnError)
{
    // A regular file on a tiny tmpfs of its own, where one can be mounted.
    std::string fix = fixture_dir("full");
    // A child does the mounting, so the namespace and the tmpfs vanish with it. It returns 77 when
    // not permitted, 1 when the open fails, 2 when the disk never fills and 0 when a write fails
    // as expected.
    int status = run_in_child([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        // Without this the new mount could spread to the system's own mount tree.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (mount("karu3full", fix.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
        HFILE h;
        if (DosOpenAppend((fix + "/big").c_str(), &h) != NO_ERROR) return 1;
        std::string block(16384, 'f');
        APIRET rc = NO_ERROR;
        // Sixteen blocks of 16384 bytes are 262144, four times the 65536 the tmpfs holds, so an
        // error has to come before the loop runs out.
        for (int i = 0; i < 16 && rc == NO_ERROR; i++) {
            ULONG n;
            rc = DosWrite(h, block.data(), (ULONG)block.size(), &n);
        }
        DosClose(h);
        return rc != NO_ERROR ? 0 : 2;
    });
    if (status == 77) GTEST_SKIP() << "no permission to mount a tmpfs in a mount namespace";
    EXPECT_EQ(0, status);
}
