// Directory search against real trees: figures, symlinks, order, names, huge and deep trees,
// permissions, vanishing entries, mount points, injected faults and parallel walks.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "platform/dos/dos_hooks.h"
#include "tests/platform/dos/dos_test_util.h"

static std::string name_of(const FILEFINDBUF3& b) { return std::string(b.achName, b.cchName); }

static std::map<std::string, FILEFINDBUF3> by_name(const std::vector<FILEFINDBUF3>& v)
{
    std::map<std::string, FILEFINDBUF3> m;
    for (const auto& b : v) m[name_of(b)] = b;
    return m;
}

TEST(DosFindFirst, FiguresAreThoseOfLstat)
{
    std::string fix = fixture_dir("figures");
    use_drives("T=" + fix);
    write_file(fix + "/plain", std::string(5000, 'x'));
    write_file(fix + "/empty", "");
    int fd = open((fix + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(0, ftruncate(fd, 64 << 20));
    ASSERT_EQ(1, pwrite(fd, "z", 1, (64 << 20) - 1));
    close(fd);
    ASSERT_EQ(0, link((fix + "/plain").c_str(), (fix + "/hardlink").c_str()));
    ASSERT_EQ(0, symlink("plain", (fix + "/symlink").c_str()));
    ASSERT_EQ(0, mkdir((fix + "/sub").c_str(), 0755));

    APIRET rc;
    auto found = by_name(list_dir("T:", &rc));
    EXPECT_EQ(ERROR_NO_MORE_FILES, rc);
    ASSERT_EQ(6u, found.size());
    for (const char* n : {"plain", "empty", "sparse", "hardlink", "symlink", "sub"}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(found.count(n));
        const FILEFINDBUF3& b = found[n];
        struct stat st;
        ASSERT_EQ(0, lstat((fix + "/" + n).c_str(), &st));
        EXPECT_EQ((uint64_t)st.st_size, b.cbFile);
        EXPECT_EQ((uint64_t)st.st_blocks * 512, b.cbFileAlloc);
        EXPECT_EQ(S_ISDIR(st.st_mode) ? (ULONG)FILE_DIRECTORY : 0u, b.attrFile & FILE_DIRECTORY);
        EXPECT_EQ((ULONG)st.st_nlink, b.cLinks);
        EXPECT_EQ((uint64_t)st.st_dev, b.idDevice);
        EXPECT_EQ((uint64_t)st.st_ino, b.idFile);
        EXPECT_EQ(strlen(n), b.cchName);
    }
    // The sparse file occupies far less than its length; the hard link shares the inode.
    EXPECT_LT(found["sparse"].cbFileAlloc, found["sparse"].cbFile / 8);
    EXPECT_EQ(found["plain"].idFile, found["hardlink"].idFile);
    EXPECT_EQ(2u, found["plain"].cLinks);
}

TEST(DosFindFirst, SymlinkIsAFileOfItsOwnSize)
{
    std::string fix = fixture_dir("links");
    use_drives("T=" + fix);
    ASSERT_EQ(0, mkdir((fix + "/target").c_str(), 0755));
    write_file(fix + "/target/big", std::string(100000, 'b'));
    std::string long_target = fix + "/target";
    ASSERT_EQ(0, symlink(long_target.c_str(), (fix + "/dirlink").c_str()));
    ASSERT_EQ(0, symlink("target/big", (fix + "/filelink").c_str()));
    ASSERT_EQ(0, symlink("nowhere", (fix + "/dangling").c_str()));

    APIRET rc;
    auto found = by_name(list_dir("T:", &rc));
    ASSERT_EQ(4u, found.size());
    EXPECT_EQ(long_target.size(), found["dirlink"].cbFile);
    EXPECT_EQ(0u, found["dirlink"].attrFile & FILE_DIRECTORY);
    EXPECT_EQ(strlen("target/big"), found["filelink"].cbFile);
    EXPECT_EQ(strlen("nowhere"), found["dangling"].cbFile);
    // Searching through the link is no way into the directory it names.
    list_dir("T:\\dirlink", &rc);
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, rc);
}

TEST(DosFindFirst, OrderIsDirectoryOrderAndOnlyDotEntriesAreLeftOut)
{
    std::string fix = fixture_dir("order");
    use_drives("T=" + fix);
    for (int i = 0; i < 300; i++) write_file(fix + "/f" + std::to_string(i * 7919 % 1000), "");
    write_file(fix + "/.hidden", "h");
    ASSERT_EQ(0, mkdir((fix + "/.config").c_str(), 0755));

    std::vector<std::string> expected;
    DIR* d = opendir(fix.c_str());
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) expected.push_back(e->d_name);
    closedir(d);

    APIRET rc;
    std::vector<std::string> got;
    for (const auto& b : list_dir("T:", &rc)) got.push_back(name_of(b));
    EXPECT_EQ(ERROR_NO_MORE_FILES, rc);
    EXPECT_EQ(expected, got);
    EXPECT_EQ(302u, got.size());
}

TEST(DosFindFirst, EmptyDirectoryAndTheEndGive18)
{
    std::string fix = fixture_dir("ends");
    use_drives("T=" + fix);
    ASSERT_EQ(0, mkdir((fix + "/empty").c_str(), 0755));
    ASSERT_EQ(0, mkdir((fix + "/one").c_str(), 0755));
    write_file(fix + "/one/file", "1");

    FILEFINDBUF3 buf;
    ULONG count = 1;
    HDIR h = HDIR_CREATE;
    EXPECT_EQ(ERROR_NO_MORE_FILES,
              DosFindFirst("T:\\empty\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD));
    EXPECT_EQ(0u, count);

    h = HDIR_CREATE;
    count = 1;
    ASSERT_EQ(NO_ERROR,
              DosFindFirst("T:\\one\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD));
    EXPECT_EQ("file", name_of(buf));
    for (int i = 0; i < 3; i++) {
        count = 1;
        EXPECT_EQ(ERROR_NO_MORE_FILES, DosFindNext(h, &buf, sizeof buf, &count));
    }
    EXPECT_EQ(NO_ERROR, DosFindClose(h));
    count = 1;
    EXPECT_EQ(ERROR_INVALID_HANDLE, DosFindNext(h, &buf, sizeof buf, &count));
    EXPECT_EQ(ERROR_INVALID_HANDLE, DosFindClose(h));
    h = HDIR_CREATE;
    count = 1;
    EXPECT_EQ(ERROR_PATH_NOT_FOUND,
              DosFindFirst("T:\\missing\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD));
}

TEST(DosFindFirst, NamesRoundTripThroughTheProgramForm)
{
    std::string fix = fixture_dir("names");
    use_drives("T=" + fix);
    struct Case {
        std::string host;     // the Linux name
        std::string program;  // as the program sees it
    } cases[] = {
        {"a.b.c", "a.b.c"},
        {"with space ", "with space "},
        {"100% %s %n", "100% %s %n"},
        {"back\\slash", "back\xEF\x81\x9Cslash"},
        {"\\\\", "\xEF\x81\x9C\xEF\x81\x9C"},
        {"bad\xFF\xFEutf8", "bad\xFF\xFEutf8"},
        {"\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\xA4\xC3\xB6\xC3\xBC"},
        {"..dots", "..dots"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, mkdir((fix + "/" + c.host).c_str(), 0755)) << c.host;
        write_file(fix + "/" + c.host + "/inside", "12345");
    }
    APIRET rc;
    auto found = by_name(list_dir("T:", &rc));
    EXPECT_EQ(std::size(cases), found.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        ASSERT_TRUE(found.count(c.program));
        EXPECT_EQ((ULONG)FILE_DIRECTORY, found[c.program].attrFile);
        // The name as handed out leads back into the directory.
        auto inner = list_dir("T:\\" + c.program, &rc);
        ASSERT_EQ(1u, inner.size());
        EXPECT_EQ(5u, inner[0].cbFile);
        char host[4096];
        ASSERT_EQ(NO_ERROR, DosQueryHostName(("T:\\" + c.program + "\\inside").c_str(), host,
                                             sizeof host));
        EXPECT_EQ(fix + "/" + c.host + "/inside", host);
    }
}

TEST(DosFindFirst, PatternsAndAttributesSelectEntries)
{
    std::string fix = fixture_dir("pattern");
    use_drives("T=" + fix);
    write_file(fix + "/a.txt", "");
    write_file(fix + "/b.txt", "");
    write_file(fix + "/noext", "");
    ASSERT_EQ(0, mkdir((fix + "/dir.txt").c_str(), 0755));
    struct Case {
        const char* pattern;
        ULONG attrs;
        std::set<std::string> names;
    } cases[] = {
        {"*.*", 0x37, {"a.txt", "b.txt", "noext", "dir.txt"}},
        {"*", 0x37, {"a.txt", "b.txt", "noext", "dir.txt"}},
        {"*.txt", 0x37, {"a.txt", "b.txt", "dir.txt"}},
        {"*.txt", FILE_NORMAL, {"a.txt", "b.txt"}},
        {"?.txt", 0x37, {"a.txt", "b.txt"}},
        {"noext", 0x37, {"noext"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::set<std::string> got;
        FILEFINDBUF3 buf;
        HDIR h = HDIR_CREATE;
        ULONG count = 1;
        std::string spec = std::string("T:\\") + c.pattern;
        APIRET rc = DosFindFirst(spec.c_str(), &h, c.attrs, &buf, sizeof buf, &count, FIL_STANDARD);
        while (rc == NO_ERROR) {
            got.insert(name_of(buf));
            rc = DosFindNext(h, &buf, sizeof buf, &count);
        }
        DosFindClose(h);
        EXPECT_EQ(c.names, got);
    }
}

TEST(DosFindNext, SmallBufferLosesNoEntryAndSeveralEntriesArePacked)
{
    std::string fix = fixture_dir("buffers");
    use_drives("T=" + fix);
    std::set<std::string> names;
    for (int i = 0; i < 20; i++) {
        std::string n = "entry-with-a-longish-name-" + std::to_string(i);
        write_file(fix + "/" + n, std::string(i, 'x'));
        names.insert(n);
    }
    alignas(8) char big[4096];
    alignas(8) char tiny[offsetof(FILEFINDBUF3, achName) + 4];
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW,
              DosFindFirst("T:\\*.*", &h, 0x37, tiny, sizeof tiny, &count, FIL_STANDARD));
    std::set<std::string> got;
    count = 6;
    ASSERT_EQ(NO_ERROR, DosFindFirst("T:\\*.*", &h, 0x37, big, sizeof big, &count, FIL_STANDARD));
    APIRET rc = NO_ERROR;
    bool overflow_seen = false;
    while (rc == NO_ERROR) {
        EXPECT_GE(count, 1u);
        EXPECT_LE(count, 6u);
        auto* e = (FILEFINDBUF3*)big;
        for (ULONG i = 0; i < count; i++) {
            std::string n = name_of(*e);
            EXPECT_TRUE(got.insert(n).second) << n;
            e = (FILEFINDBUF3*)((char*)e + e->oNextEntryOffset);
            if (i + 1 < count) {
                EXPECT_NE(0u, ((FILEFINDBUF3*)big)->oNextEntryOffset);
            }
        }
        // Every other round asks with a buffer too small for one entry: nothing is lost.
        count = 1;
        if (!overflow_seen) {
            EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosFindNext(h, tiny, sizeof tiny, &count));
            overflow_seen = true;
        }
        count = 6;
        rc = DosFindNext(h, big, sizeof big, &count);
    }
    EXPECT_EQ(ERROR_NO_MORE_FILES, rc);
    DosFindClose(h);
    EXPECT_EQ(names, got);
}

TEST(DosFindFirst, HugeDirectoryGivesEveryEntryOnce)
{
    std::string fix = fixture_dir("huge");
    use_drives("T=" + fix);
    const int n = 70000;
    int dfd = open(fix.c_str(), O_RDONLY | O_DIRECTORY);
    char name[32];
    for (int i = 0; i < n; i++) {
        snprintf(name, sizeof name, "%07d", i);
        int fd = openat(dfd, name, O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    close(dfd);
    auto start = std::chrono::steady_clock::now();
    APIRET rc;
    auto all = list_dir("T:", &rc);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(ERROR_NO_MORE_FILES, rc);
    std::set<std::string> names;
    for (const auto& b : all) names.insert(name_of(b));
    EXPECT_EQ((size_t)n, all.size());
    EXPECT_EQ((size_t)n, names.size());
    EXPECT_EQ("0000000", *names.begin());
    EXPECT_EQ("0069999", *names.rbegin());
    EXPECT_LT(secs, 5.0);
}

// Makes `depth` nested directories named `comp` below dir; a file "leaf" at the bottom.
static void make_chain(const std::string& dir, const std::string& comp, int depth)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; i++) {
        ASSERT_EQ(0, mkdirat(fd, comp.c_str(), 0755));
        int next = openat(fd, comp.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    int leaf = openat(fd, "leaf", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(3, write(leaf, "end", 3));
    close(leaf);
    close(fd);
}

// Removes a chain made by make_chain from the bottom up, through open descriptors.
static void remove_chain(const std::string& dir, const std::string& comp, int depth)
{
    std::vector<int> fds = {open(dir.c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < depth; i++) fds.push_back(openat(fds.back(), comp.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(fds.back(), 0);
    EXPECT_EQ(0, unlinkat(fds.back(), "leaf", 0));
    for (int i = depth; i > 0; i--) {
        close(fds[i]);
        EXPECT_EQ(0, unlinkat(fds[i - 1], comp.c_str(), AT_REMOVEDIR));
    }
    close(fds[0]);
}

// Walks a tree as the scanner does: into each directory as its entry comes, every
// ancestor's search still open in the middle of its listing. The depth of "leaf", or < 0.
static int walk_chain(const std::string& root)
{
    std::vector<HDIR> stack;
    std::vector<size_t> lengths;
    std::string path = root;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    int found = -1;
    auto enter = [&](const std::string& p) {
        HDIR h = HDIR_CREATE;
        count = 1;
        APIRET rc = DosFindFirst((p + "\\*.*").c_str(), &h, 0x37, &buf, sizeof buf, &count,
                                 FIL_STANDARD);
        if (rc == NO_ERROR) {
            stack.push_back(h);
            lengths.push_back(path.size());
            path = p;
        }
        return rc;
    };
    APIRET rc = enter(root);
    while (!stack.empty()) {
        if (rc == NO_ERROR) {
            std::string n = name_of(buf);
            if (n == "leaf" && buf.cbFile == 3) found = (int)stack.size() - 1;
            if (buf.attrFile & FILE_DIRECTORY) {
                rc = enter(path + "\\" + n);
                if (rc == NO_ERROR) continue;
                if (rc != ERROR_NO_MORE_FILES) return -(int)rc;
            }
        } else {
            if (rc != ERROR_NO_MORE_FILES) return -(int)rc;
            if (DosFindClose(stack.back()) != NO_ERROR) return -1000;
            stack.pop_back();
            path.resize(lengths.back());
            lengths.pop_back();
            if (stack.empty()) break;
        }
        count = 1;
        rc = DosFindNext(stack.back(), &buf, sizeof buf, &count);
    }
    return found;
}

TEST(DosFindFirst, PathLongerThan4096Bytes)
{
    std::string fix = fixture_dir("longpath");
    use_drives("T=" + fix);
    std::string comp(200, 'p');
    make_chain(fix, comp, 30);  // about 6000 bytes
    EXPECT_EQ(30, walk_chain("T:"));
    // Also from nothing: the whole path opened piece by piece.
    std::string deep = "T:";
    for (int i = 0; i < 30; i++) deep += "\\" + comp;
    APIRET rc;
    auto inner = list_dir(deep, &rc);
    ASSERT_EQ(1u, inner.size());
    EXPECT_EQ("leaf", name_of(inner[0]));
    remove_chain(fix, comp, 30);
}

TEST(DosFindFirst, TenThousandLevelsWithEveryAncestorOpen)
{
    std::string fix = fixture_dir("deep");
    use_drives("T=" + fix);
    make_chain(fix, "d", 10000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(10000, walk_chain("T:"));
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(secs, 20.0);
    remove_chain(fix, "d", 10000);
}

TEST(DosFindFirst, TenThousandLevelsWithFewDescriptorsLeft)
{
    std::string fix = fixture_dir("deepfew");
    use_drives("T=" + fix);
    make_chain(fix, "d", 10000);
    int status = run_in_child([&] {
        struct rlimit rl = {48, 48};
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return 90;
        return walk_chain("T:") == 10000 ? 0 : 1;
    });
    EXPECT_EQ(0, status);
    remove_chain(fix, "d", 10000);
}

// Sums the file bytes of a tree, depth first, ancestors open.
static uint64_t tree_bytes(const std::string& dir, uint64_t* files);

TEST(DosFindFirst, FiguresSurviveAncestorsGivingTheirDescriptorsBack)
{
    std::string fix = fixture_dir("spill");
    use_drives("T=" + fix);
    // 120 levels, each with files before and after the subdirectory in directory order.
    uint64_t expect_bytes = 0, expect_files = 0;
    std::string dir = fix;
    for (int level = 0; level < 120; level++) {
        for (int f = 0; f < 6; f++) {
            write_file(dir + "/f" + std::to_string(f), std::string(level + f, 's'));
            expect_bytes += level + f;
            expect_files++;
        }
        dir += "/sub";
        ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    }
    uint64_t files = 0;
    ASSERT_EQ(expect_bytes, tree_bytes("T:", &files));
    ASSERT_EQ(expect_files, files);
    int status = run_in_child([&] {
        struct rlimit rl = {40, 40};
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) return 90;
        uint64_t n = 0;
        if (tree_bytes("T:", &n) != expect_bytes) return 1;
        return n == expect_files ? 0 : 2;
    });
    EXPECT_EQ(0, status);
}

TEST(DosFindFirst, UnreadableDirectoryGivesAccessDenied)
{
    std::string fix = fixture_dir("perm", true);
    ASSERT_EQ(0, mkdir((fix + "/open").c_str(), 0755));
    write_file(fix + "/open/f", "x");
    ASSERT_EQ(0, mkdir((fix + "/closed").c_str(), 0700));
    write_file(fix + "/closed/secret", "x");
    use_drives("T=" + fix);
    int status = run_in_child([] {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return 77;
        APIRET rc_open, rc_closed;
        auto open_list = list_dir("T:\\open", &rc_open);
        auto closed_list = list_dir("T:\\closed", &rc_closed);
        if (open_list.size() != 1 || rc_open != ERROR_NO_MORE_FILES) return 1;
        if (!closed_list.empty() || rc_closed != ERROR_ACCESS_DENIED) return 2;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "cannot become uid 65534 here";
    EXPECT_EQ(0, status);
    std::string cmd = "rm -rf '" + fix.substr(0, fix.rfind('/')) + "'";
    EXPECT_EQ(0, system(cmd.c_str()));
}

TEST(DosFindNext, EntriesThatVanishedAreSkipped)
{
    std::string fix = fixture_dir("vanish");
    use_drives("T=" + fix);
    for (int i = 0; i < 100; i++) write_file(fix + "/v" + std::to_string(i), "");
    FILEFINDBUF3 buf;
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    ASSERT_EQ(NO_ERROR, DosFindFirst("T:\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD));
    std::set<std::string> got = {name_of(buf)};
    // Half of the names go after the directory was read.
    std::set<std::string> kept;
    for (int i = 0; i < 100; i++) {
        std::string n = std::to_string(i).insert(0, 1, 'v');
        if (i % 2 && !got.count(n))
            unlink((fix + "/" + n).c_str());
        else
            kept.insert(n);
    }
    APIRET rc;
    while ((rc = DosFindNext(h, &buf, sizeof buf, &count)) == NO_ERROR) got.insert(name_of(buf));
    EXPECT_EQ(ERROR_NO_MORE_FILES, rc);
    DosFindClose(h);
    EXPECT_EQ(kept, got);
}

TEST(DosFindFirst, MountPointIsListedButSearchingItFindsNothing)
{
    std::string fix = fixture_dir("mounts");
    ASSERT_EQ(0, mkdir((fix + "/mnt").c_str(), 0755));
    write_file(fix + "/under", "u");
    int status = run_in_child([&] {
        if (unshare(CLONE_NEWNS) != 0) return 77;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        if (mount("karu3test", (fix + "/mnt").c_str(), "tmpfs", 0, "size=1m") != 0) return 77;
        write_file(fix + "/mnt/on-the-other-fs", "o");
        use_drives("T=" + fix + ";U=" + fix + "/mnt");
        APIRET rc;
        auto top = by_name(list_dir("T:", &rc));
        if (!top.count("mnt") || !(top["mnt"].attrFile & FILE_DIRECTORY)) return 1;
        auto inner = list_dir("T:\\mnt", &rc);
        if (!inner.empty() || rc != ERROR_NO_MORE_FILES) return 2;
        // Also when it is opened through its parent's open search.
        FILEFINDBUF3 buf;
        HDIR parent = HDIR_CREATE;
        ULONG count = 1;
        if (DosFindFirst("T:\\*.*", &parent, 0x37, &buf, sizeof buf, &count, FIL_STANDARD))
            return 4;
        inner = list_dir("T:\\mnt", &rc);
        DosFindClose(parent);
        if (!inner.empty() || rc != ERROR_NO_MORE_FILES) return 5;
        // Its own drive lists it.
        auto own = list_dir("U:", &rc);
        if (own.size() != 1 || name_of(own[0]) != "on-the-other-fs") return 3;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no permission to mount a tmpfs in a mount namespace";
    EXPECT_EQ(0, status);
}

TEST(DosFindNext, InjectedFaultsGiveTheirCodesAndTheListingGoesOn)
{
    std::string fix = fixture_dir("faults");
    use_drives("T=" + fix);
    ASSERT_EQ(0, mkdir((fix + "/box").c_str(), 0755));
    for (const char* n : {"a", "b", "c", "d"}) write_file(fix + "/box/" + n, "1");
    struct Case {
        int err;
        APIRET rc;
    } cases[] = {{EACCES, ERROR_ACCESS_DENIED}, {EIO, ERROR_GEN_FAILURE}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
                 {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        dos_hook_fstatat_fail("c", c.err);
        std::vector<std::string> order;
        APIRET rc;
        for (const auto& b : list_dir("T:\\box", &rc)) order.push_back(name_of(b));
        EXPECT_EQ(c.rc, rc);
        // The failing entry is passed over by the next call.
        FILEFINDBUF3 buf;
        HDIR h = HDIR_CREATE;
        ULONG count = 1;
        std::set<std::string> got;
        rc = DosFindFirst("T:\\box\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
        int failures = 0;
        for (int guard = 0; guard < 10 && rc != ERROR_NO_MORE_FILES; guard++) {
            if (rc == NO_ERROR) {
                got.insert(name_of(buf));
            } else {
                EXPECT_EQ(c.rc, rc);
                failures++;
            }
            count = 1;
            rc = DosFindNext(h, &buf, sizeof buf, &count);
        }
        DosFindClose(h);
        EXPECT_EQ(1, failures);
        EXPECT_EQ((std::set<std::string>{"a", "b", "d"}), got);
    }
    dos_hooks_reset();

    dos_hook_findnext_fail("box", 2, EIO);
    APIRET rc;
    EXPECT_EQ(2u, list_dir("T:\\box", &rc).size());
    EXPECT_EQ(ERROR_GEN_FAILURE, rc);
    dos_hooks_reset();
    EXPECT_EQ(4u, list_dir("T:\\box", &rc).size());
}

TEST(DosFindFirst, BlockHookHoldsTheCallUntilCleared)
{
    std::string fix = fixture_dir("block");
    use_drives("T=" + fix);
    ASSERT_EQ(0, mkdir((fix + "/stuck").c_str(), 0755));
    write_file(fix + "/stuck/f", "");
    dos_hook_findfirst_block("stuck");
    std::atomic<int> result{-1};
    std::thread t([&] {
        APIRET rc;
        result = (int)list_dir("T:\\stuck", &rc).size();
    });
    for (int i = 0; i < 200 && dos_hook_findfirst_blocked() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(1u, dos_hook_findfirst_blocked());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(-1, result.load());
    dos_hooks_reset();
    t.join();
    EXPECT_EQ(1, result.load());
}

TEST(DosFindFirst, StoppedThreadGetsInterrupt)
{
    std::string fix = fixture_dir("stop");
    use_drives("T=" + fix);
    write_file(fix + "/a", "");
    write_file(fix + "/b", "");
    struct Shared {
        std::atomic<int> phase{0};
        APIRET first = 0, next = 0, later_first = 0;
    } sh;
    int tid = _beginthread(
        [](void* p) {
            auto* s = (Shared*)p;
            FILEFINDBUF3 buf;
            HDIR h = HDIR_CREATE;
            ULONG count = 1;
            s->first = DosFindFirst("T:\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
            s->phase = 1;
            while (!DosQueryThreadStop()) DosSleep(1);
            s->next = DosFindNext(h, &buf, sizeof buf, &count);
            HDIR h2 = HDIR_CREATE;
            s->later_first =
                DosFindFirst("T:\\*.*", &h2, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
            DosFindClose(h);
            s->phase = 2;
        },
        nullptr, 0, &sh);
    ASSERT_NE(-1, tid);
    while (sh.phase != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(NO_ERROR, DosKillThread((TID)tid));
    while (sh.phase != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(NO_ERROR, sh.first);
    EXPECT_EQ(ERROR_INTERRUPT, sh.next);
    EXPECT_EQ(ERROR_INTERRUPT, sh.later_first);
}

// Sums the file bytes of a tree, depth first, ancestors open.
static uint64_t tree_bytes(const std::string& dir, uint64_t* files)
{
    uint64_t sum = 0;
    FILEFINDBUF3 buf;
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    APIRET rc =
        DosFindFirst((dir + "\\*.*").c_str(), &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
    while (rc == NO_ERROR) {
        if (buf.attrFile & FILE_DIRECTORY) {
            sum += tree_bytes(dir + "\\" + name_of(buf), files);
        } else {
            sum += buf.cbFile;
            (*files)++;
        }
        rc = DosFindNext(h, &buf, sizeof buf, &count);
    }
    if (h != HDIR_CREATE) DosFindClose(h);
    return sum;
}

TEST(DosFindFirst, ParallelWalksOfOneTreeAgree)
{
    std::string fix = fixture_dir("parallel");
    use_drives("T=" + fix);
    uint64_t expect_bytes = 0, expect_files = 0;
    for (int a = 0; a < 6; a++) {
        std::string da = fix + "/a" + std::to_string(a);
        mkdir(da.c_str(), 0755);
        for (int b = 0; b < 6; b++) {
            std::string db = da + "/b" + std::to_string(b);
            mkdir(db.c_str(), 0755);
            for (int f = 0; f < 10; f++) {
                write_file(db + "/f" + std::to_string(f), std::string(a * 100 + b * 10 + f, 'q'));
                expect_bytes += a * 100 + b * 10 + f;
                expect_files++;
            }
        }
    }
    std::vector<std::thread> threads;
    std::atomic<int> agree{0};
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            for (int round = 0; round < 5; round++) {
                uint64_t files = 0;
                if (tree_bytes("T:", &files) == expect_bytes && files == expect_files) agree++;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(40, agree.load());
}
