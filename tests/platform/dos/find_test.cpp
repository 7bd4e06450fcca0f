// Directory search of single directories: figures, symlinks, order, names, patterns,
// buffers, permissions, vanishing entries, injected faults and stops.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "platform/dos/kit/dos_hooks.h"
#include "tests/platform/dos/dos_test_util.h"

// Exercises DosFindFirst, DosFindNext and DosFindClose on real directories that are built with
// plain Linux calls and then compared with what the search returns. A test makes its own fixture
// directory, maps it as drive T: with use_drives, and searches through list_dir or, where handles,
// counts and buffers matter, through the raw calls. A raw search starts from HDIR_CREATE, carries
// the returned handle through DosFindNext and ends in DosFindClose. Faults and blocking come from
// the dos_hook functions, whose settings last until dos_hooks_reset, so a test that sets one must
// reset it.
TEST(DosFindFirst, FiguresAreThoseOfLstat)
{
    std::string fix = fixture_dir("figures");
    use_drives("T=" + fix);
    write_file(fix + "/plain", std::string(5000, 'x'));
    write_file(fix + "/empty", "");
    int fd = open((fix + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    // The length is 64 MiB, 67108864 bytes. The one byte written next goes to the last offset,
    // 67108863, so the file gets some data while its size stays the same.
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
        // lstat counts blocks in units of 512 bytes whatever the block size of the file system,
        // hence the factor.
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
    // lstat gives a symlink the length of its target text, so filelink has 10 bytes although the
    // file it names has 100000, and dangling has 7 although its target does not exist.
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
    // 7919 and 1000 share no factor, so the 300 names are distinct but not in counting order: f0,
    // f919, f838 and so on. With the two dot names this makes the 302 entries checked at the end.
    for (int i = 0; i < 300; i++)
        write_file(fix + "/f" + std::to_string(i * 7919 % 1000), "");
    write_file(fix + "/.hidden", "h");
    ASSERT_EQ(0, mkdir((fix + "/.config").c_str(), 0755));

    std::vector<std::string> expected;
    DIR* d = opendir(fix.c_str());
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) expected.push_back(e->d_name);
    closedir(d);

    APIRET rc;
    std::vector<std::string> got;
    for (const auto& b : list_dir("T:", &rc))
        got.push_back(name_of(b));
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
    // count goes in as the number of entries wanted and comes back as the number delivered, so
    // this test sets it again before each search call.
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
    // The end is a lasting state: asking again gives the same code and leaves the handle open,
    // which is why the close after the loop still succeeds.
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
    // A missing directory is told apart from an empty one, which gave ERROR_NO_MORE_FILES above.
    EXPECT_EQ(ERROR_PATH_NOT_FOUND,
              DosFindFirst("T:\\missing\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD));
}

TEST(DosFindFirst, NamesRoundTripThroughTheProgramForm)
{
    std::string fix = fixture_dir("names");
    use_drives("T=" + fix);
    // Pairs a name on disk with the form handed to the program. The two differ only where the name
    // holds a backslash, which separates path parts in the program's form: each one becomes the
    // bytes EF 81 9C, so a name of two backslashes yields six bytes. Bytes that are not valid
    // UTF-8, percent signs and a trailing space pass unchanged.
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
        // DosQueryHostName does the reverse mapping. The result must be the host path byte for
        // byte, with the original backslashes back in place.
        ASSERT_EQ(NO_ERROR,
                  DosQueryHostName(("T:\\" + c.program + "\\inside").c_str(), host, sizeof host));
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
    // One search and the set of names it must yield. *.* also takes noext, which has no dot; ?.txt
    // takes a single character before the dot and so leaves out dir.txt; *.txt with FILE_NORMAL
    // drops dir.txt because it is a directory, while 0x37 lets it through.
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
        std::string wanted = std::string("T:\\") + c.pattern;
        APIRET rc =
            DosFindFirst(wanted.c_str(), &h, c.attrs, &buf, sizeof buf, &count, FIL_STANDARD);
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
    // Leaves room for four bytes of name after the fixed fields, while the names here have 27 or
    // 28 characters, so no entry can fit.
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
            // insert reports a name seen before, which catches an entry delivered twice; the
            // comparison of the sets at the end catches one that was lost.
            EXPECT_TRUE(got.insert(n).second) << n;
            e = (FILEFINDBUF3*)((char*)e + e->oNextEntryOffset);
            if (i + 1 < count) {
                EXPECT_NE(0u, ((FILEFINDBUF3*)big)->oNextEntryOffset);
            }
        }
        // Every other round asks with a buffer too small for one entry: nothing is lost.
        count = 1;
        // The flag allows one call with the tiny buffer, after the first batch. The entry that did
        // not fit must come back in the next call with the big buffer.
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
TEST(DosFindFirst, UnreadableDirectoryGivesAccessDenied)
{
    std::string fix = fixture_dir("perm", true);
    ASSERT_EQ(0, mkdir((fix + "/open").c_str(), 0755));
    write_file(fix + "/open/f", "x");
    // Mode 0700 shuts out other users than the owner, and the child below takes another uid, so
    // this directory cannot be read there while open, with 0755, can.
    ASSERT_EQ(0, mkdir((fix + "/closed").c_str(), 0700));
    write_file(fix + "/closed/secret", "x");
    use_drives("T=" + fix);
    int status = run_in_child([] {
        // The order matters: setgroups and setgid need privileges that setuid gives up. A child
        // process takes the change because it could not be undone here, and 77 reports that the
        // privileges were missing from the start.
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
    for (int i = 0; i < 100; i++)
        write_file(fix + "/v" + std::to_string(i), "");
    FILEFINDBUF3 buf;
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    ASSERT_EQ(NO_ERROR, DosFindFirst("T:\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD));
    std::set<std::string> got = {name_of(buf)};
    // Half of the names go after the directory was read.
    std::set<std::string> kept;
    for (int i = 0; i < 100; i++) {
        std::string n = std::to_string(i).insert(0, 1, 'v');
        // Odd numbers are removed unless already delivered. If v7 came first it counts as kept,
        // and kept ends up with 51 names; if an even name came first, it has 50.
        if (i % 2 && !got.count(n))
            unlink((fix + "/" + n).c_str());
        else
            kept.insert(n);
    }
    APIRET rc;
    // A vanished name may give neither an entry nor an error: the loop ends at the first code
    // other than NO_ERROR, and the names after it would then be missing from got.
    while ((rc = DosFindNext(h, &buf, sizeof buf, &count)) == NO_ERROR)
        got.insert(name_of(buf));
    EXPECT_EQ(ERROR_NO_MORE_FILES, rc);
    DosFindClose(h);
    EXPECT_EQ(kept, got);
}
TEST(DosFindNext, InjectedFaultsGiveTheirCodesAndTheListingGoesOn)
{
    std::string fix = fixture_dir("faults");
    use_drives("T=" + fix);
    ASSERT_EQ(0, mkdir((fix + "/box").c_str(), 0755));
    for (const char* n : {"a", "b", "c", "d"})
        write_file(fix + "/box/" + n, "1");
    // Pairs the errno that the hook injects for one entry with the code the search must report for
    // it.
    struct Case {
        int err;
        APIRET rc;
    } cases[] = {{EACCES, ERROR_ACCESS_DENIED},
                 {EIO, ERROR_GEN_FAILURE},
                 {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
                 {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        dos_hook_fstatat_fail("c", c.err);
        std::vector<std::string> order;
        APIRET rc;
        for (const auto& b : list_dir("T:\\box", &rc))
            order.push_back(name_of(b));
        EXPECT_EQ(c.rc, rc);
        // The failing entry is passed over by the next call.
        FILEFINDBUF3 buf;
        HDIR h = HDIR_CREATE;
        ULONG count = 1;
        std::set<std::string> got;
        // Directory order decides when c comes up. If it is first, DosFindFirst itself returns the
        // fault, and the handle must still work for the DosFindNext calls that follow.
        rc = DosFindFirst("T:\\box\\*.*", &h, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
        int failures = 0;
        // Four entries take four rounds, one of them the failure. The limit of ten keeps a search
        // that repeats its error from looping for ever.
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
    // Many entries per call: the error still comes, in a call of its own.
    dos_hook_fstatat_fail("c", EACCES);
    alignas(8) char big[8192];
    HDIR h = HDIR_CREATE;
    ULONG count = ~0u;
    std::set<std::string> got;
    std::vector<APIRET> codes;
    APIRET rc = DosFindFirst("T:\\box\\*.*", &h, 0x37, big, sizeof big, &count, FIL_STANDARD);
    for (int guard = 0; guard < 10 && rc != ERROR_NO_MORE_FILES; guard++) {
        codes.push_back(rc);
        char* at = big;
        // Entries are read from the buffer only after NO_ERROR, since a call that reports the
        // fault delivers none.
        for (ULONG i = 0; rc == NO_ERROR && i < count; i++) {
            got.insert(name_of(*(FILEFINDBUF3*)at));
            at += ((FILEFINDBUF3*)at)->oNextEntryOffset;
        }
        count = ~0u;
        rc = DosFindNext(h, big, sizeof big, &count);
    }
    DosFindClose(h);
    EXPECT_EQ((std::set<std::string>{"a", "b", "d"}), got);
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), (APIRET)ERROR_ACCESS_DENIED));
    dos_hooks_reset();

    // Here DosFindNext itself fails once two entries have been delivered, so list_dir returns
    // those two together with the translated error.
    dos_hook_findnext_fail("box", 2, EIO);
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
    // Waits up to about a second, 200 rounds of 5 ms, for the thread to reach the hook.
    for (int i = 0; i < 200 && dos_hook_findfirst_blocked() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(1u, dos_hook_findfirst_blocked());
    // A call that slipped past the hook gets 50 ms to finish, which would change result from -1.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(-1, result.load());
    // The reset is what releases the blocked call, so it must come before the join; the other way
    // round the join would never return.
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
    // State shared with the thread. phase goes from 0 to 1 after the first search and to 2 at the
    // end. Its atomic stores also publish the plain codes written before them, so the test reads
    // those only after seeing phase 2.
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
            // DosKillThread does not cut the thread off: it runs on, learns of the stop here, and
            // can still make calls and record their codes.
            while (!DosQueryThreadStop())
                DosSleep(1);
            s->next = DosFindNext(h, &buf, sizeof buf, &count);
            HDIR h2 = HDIR_CREATE;
            s->later_first =
                DosFindFirst("T:\\*.*", &h2, 0x37, &buf, sizeof buf, &count, FIL_STANDARD);
            DosFindClose(h);
            s->phase = 2;
        },
        nullptr, 0, &sh);
    ASSERT_NE(-1, tid);
    // The stop must not arrive before the first search has succeeded, or first could not be relied
    // on to be NO_ERROR.
    while (sh.phase != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(NO_ERROR, DosKillThread((TID)tid));
    // sh lives on this stack, so the test may not reach its end while the thread can still write
    // to it.
    while (sh.phase != 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(NO_ERROR, sh.first);
    EXPECT_EQ(ERROR_INTERRUPT, sh.next);
    EXPECT_EQ(ERROR_INTERRUPT, sh.later_first);
}
