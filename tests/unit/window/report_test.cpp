// The report writer: real files compared byte for byte, appends, refused targets, write errors.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chart/entries.h"
#include "platform/win.h"
#include "platform/win/kit/win_test.h"
#include "shell/globals.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "scan/scan.h"
#include "tests/unit/chart/tree_fixture.h"
#include "window/report.h"

namespace fs = std::filesystem;

// Own files, subdirectories in scan order with distinct sizes; names at and past the 40
// characters, a control byte, a backslash inside a name, UTF-8, figures past a billion.
static FixtureDir report_directory()
{
    // The numbers after the name are the directory's own allocation, bytes and files; the
    // subdirectories add theirs. The allocation totals 8192 + 958192 - 8192 + 1234567890123 =
    // 1234568848315, and the files total 12368, as the header line expects.
    return fixture_dir(
        "T:", 8192, 5000, 2,
        {fixture_leaf("mid", 200000, 150000, 7), fixture_leaf("big", 600000, 450000, 9),
         fixture_leaf(std::string(37, 'E'), 50000, 40000, 1),
         fixture_leaf(std::string(38, 'F'), 40000, 30000, 1),
         fixture_leaf("huge", 1234567890123ull, 1000000000ull, 12345),
         fixture_leaf("tiny", 0, 0, 0), fixture_leaf("a\nb", 30000, 20000, 1),
         fixture_leaf("x\xEF\x81\x9Cy", 20000, 10000, 1),
         fixture_leaf("Größenverhältnisse_überall_äöü_ÄÖÜ_ßßß", 10000, 9000, 1)});
}

// '#' marks the directory with its totals, '*' the entries by falling allocation. The own files
// appear under the directory's path, with 8192 between 10000 and 0, but keep the total 12368 in
// the "al" column. "T:\" and 37 letters fill the 40 columns exactly; with 38 letters one is cut.
static const std::string kReport =
    "# [T:                                      ]  Alloc 1234568848315  File 1000714000  al 12368  "
    "fi    2\r\n"
    "* [T:\\huge                                 ]  Alloc 1234567890123  File 1000000000  al 12345 "
    " fi 12345\r\n"
    "* [T:\\big                                  ]  Alloc    600000  File    450000  al    9  fi   "
    " 9\r\n"
    "* [T:\\mid                                  ]  Alloc    200000  File    150000  al    7  fi   "
    " 7\r\n"
    "* [T:\\EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE]  Alloc     50000  File     40000  al    1  fi   "
    " 1\r\n"
    "* [T:\\FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF]  Alloc     40000  File     30000  al    1  fi   "
    " 1\r\n"
    "* [T:\\a\\x0Ab                               ]  Alloc     30000  File     20000  al    1  fi  "
    "  1\r\n"
    "* [T:\\x\\y                                  ]  Alloc     20000  File     10000  al    1  fi  "
    "  1\r\n"
    "* [T:\\Größenverhältnisse_überall_äöü_ÄÖÜ_ßß]  Alloc     10000  File      9000  al    1  fi   "
    " 1\r\n"
    "* [T:                                      ]  Alloc      8192  File      5000  al 12368  fi   "
    " 2\r\n"
    "* [T:\\tiny                                 ]  Alloc         0  File         0  al    0  fi   "
    " 0\r\n"
    "\r\n";

class Report : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Static, so the window system and its queue are set up once and shared by the tests of
        // this class.
        static HAB hab = WinInitialize(0);
        static HMQ queue = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(queue, 0u);
        dir = fs::path(karu3_test_home()) / "report";
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The targets are relative names such as "karu3.dat", so each test works inside its own
        // fresh directory and goes back afterwards.
        old_cwd = fs::current_path();
        fs::current_path(dir);
        set_target("karu3.dat");
        set_path(Pfad_Anzeige, "T:");
    }
    void TearDown() override
    {
        fs::current_path(old_cwd);
        // The published tree is global. Clearing it lets a later test start as if nothing had been
        // scanned.
        clear_fixture();
    }
    static void set_target(const std::string& name)
    {
        snprintf(DruckerName, sizeof DruckerName, "%s", name.c_str());
    }
    // Text, caption and style of the last message box.
    static std::string last_box(ULONG* style)
    {
        // The box is returned as "caption: text", or as an empty string when there was none, so a
        // missing box fails the comparison.
        char text[64] = "", caption[64] = "", buttons[64] = "";
        if (!win_test_last_msgbox(text, sizeof text, caption, sizeof caption, style, buttons,
                                  sizeof buttons))
            return "";
        return std::string(caption) + ": " + text;
    }
    fs::path dir;
    fs::path old_cwd;
};

TEST_F(Report, HeaderEntriesInChartOrderAndAnEmptyLine)
{
    publish_fixture(report_directory());
    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
    EXPECT_EQ(read_file(dir / "karu3.dat"), kReport);
    // The report is created for its owner alone. The mask leaves out special bits beyond the nine
    // permission bits.
    EXPECT_EQ(fs::status(dir / "karu3.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Wide directories (one reported in several blocks) whose sizes tie in long runs, the own files
// tying with subdirectories; names that end before, at and past the 40 columns, with control bytes,
// backslashes and UTF-8 before and after the cut; one directory's own path is past 40 columns.
static FixtureDir wide_directory(const std::string& name, int subdirs)
{
    const char* odd[] = {"\x01", "\xEF\x81\x9C", "\xC3\xA4", "\x7F", "\xE2\x82\xAC"};
    std::vector<FixtureDir> children;
    for (int i = 0; i < subdirs; i++) {
        // The name grows by 0 to 44 letters, so the paths end before, at and past the cut.
        std::string leaf = "d" + std::to_string(i) + std::string(i % 45, 'x');
        // Every seventh name gets an odd piece at its start, middle or end. For i = 3 the position
        // is 0, for i = 10 it is 13 / 2 = 6, and for i = 17 it is 20, the full length.
        if (i % 7 == 3) leaf.insert(leaf.size() * (i % 3) / 2, odd[i % 5]);
        // There are just 13 different sizes, so thousands of entries tie. i = 10 gives 70 % 13 =
        // 5, the same 4096 * 5 as the own files below.
        uint64_t alloc = 4096ull * ((i * 7) % 13);
        children.push_back(fixture_leaf(leaf, alloc, alloc / 3, 1 + i % 4));
    }
    return fixture_dir(name, 4096ull * 5, 9000, 3, std::move(children));
}

// The report as the chart orders a fresh extraction, each line as append_report_line makes it.
static std::string reference_report(const char* path)
{
    LONG n = 0;
    DirEntry* e = nullptr;
    liefere_Ausgabedaten(path, &n, &e);
    if (n == 0) return "\r\n";
    std::string out;
    // The header must be made first: entry 0 still holds the totals of the whole directory here.
    // set_own_files_entry then turns it into the entry for the own files, and sorting may move it
    // away from the front.
    append_report_line(out, '#', e[0].name, e[0].tree_alloc, e[0].tree_bytes, e[0].tree_files,
                       e[0].own_files);
    set_own_files_entry(e);
    // Both bounds are inclusive, hence n - 1.
    sort_entries(0, n - 1, e);
    for (LONG i = 0; i < n; i++)
        append_report_line(out, '*', e[i].name, e[i].tree_alloc, e[i].tree_bytes, e[i].tree_files,
                           e[i].own_files);
    // The extraction hands the array to its caller, who must release it.
    delete[] e;
    return out + "\r\n";
}

TEST_F(Report, AWideDirectoryIsReportedAsAFreshExtractionSortedGivesIt)
{
    // "T:\", the six characters of the first part and 36 more make 45, so the directory's own path
    // is already cut and its entries look alike in the path column.
    std::string deep = std::string("Gr\xC3\xB6\xC3\x9F") + "e_" + std::string(36, 'q');
    publish_fixture(fixture_dir("T:", 0, 0, 0,
                                {wide_directory("wide", 140000), wide_directory(deep, 3000),
                                 wide_directory(std::string(34, 'p'), 3000)}));
    // The path with 34 letters has 37 characters. With the next backslash two columns remain for a
    // subdirectory's name, so the cut falls inside almost every name.
    std::vector<std::string> paths = {"T:\\wide", "T:\\" + deep, "T:\\" + std::string(34, 'p'),
                                      "T:"};
    for (const std::string& path : paths) {
        // write_report appends, so the report of the previous path must go first.
        fs::remove(dir / "karu3.dat");
        set_path(Pfad_Anzeige, path);
        std::string want = reference_report(path.c_str());
        // Two bytes would be the bare empty line. This keeps the test from passing by comparing
        // two empty reports.
        ASSERT_GT(want.size(), 2u) << path;
        EXPECT_EQ(write_report(HWND_DESKTOP), 1) << path;
        std::string got = read_file(dir / "karu3.dat");
        EXPECT_EQ(got.size(), want.size()) << path;
        // Compared as a truth value, because EXPECT_EQ would print both texts on failure, and with
        // 140000 subdirectories they run to megabytes.
        EXPECT_TRUE(got == want) << path;
    }
}

TEST_F(Report, TwoReportsAppendToWhatIsThere)
{
    publish_fixture(report_directory());
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the report is appended.
        std::ofstream(dir / "karu3.dat", std::ios::binary) << "before\r\n";
    }
    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
    EXPECT_EQ(read_file(dir / "karu3.dat"), "before\r\n" + kReport + kReport);
}

TEST_F(Report, NoFiguresGiveOnlyTheEmptyLine)
{
    // Having nothing to report still counts as written: the result is 1 and the file gets its
    // empty line.
    EXPECT_EQ(write_report(HWND_DESKTOP), 1) << "no scan yet";
    publish_fixture(report_directory());
    // A path that is not in the tree is treated like a missing scan, so the file ends up with two
    // empty lines.
    set_path(Pfad_Anzeige, "T:\\nowhere");
    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
    EXPECT_EQ(read_file(dir / "karu3.dat"), "\r\n\r\n");
}

TEST_F(Report, ASubdirectoryWithOwnFilesAndTotals)
{
    // The header adds the own files to the three subdirectories: 4096 + 8192 + 12288 + 4096 =
    // 28672 bytes allocated and 1 + 2 + 3 + 1 = 7 files. "share" and the own files tie at 4096,
    // and the own files come last.
    publish_fixture(fixture_dir(
        "T:", 0, 0, 0,
        {fixture_dir("usr", 4096, 1000, 1,
                     {fixture_leaf("bin", 8192, 8000, 2), fixture_leaf("lib", 12288, 12000, 3),
                      fixture_leaf("share", 4096, 4000, 1)})}));
    set_path(Pfad_Anzeige, "t:\\USR");  // found ignoring case; lines show the stored names
    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
    EXPECT_EQ(read_file(dir / "karu3.dat"),
              "# [T:\\usr                                  ]  Alloc     28672  File     25000  al  "
              "  7  fi    1\r\n"
              "* [T:\\usr\\lib                              ]  Alloc     12288  File     12000  al "
              "   3  fi    3\r\n"
              "* [T:\\usr\\bin                              ]  Alloc      8192  File      8000  al "
              "   2  fi    2\r\n"
              "* [T:\\usr\\share                            ]  Alloc      4096  File      4000  al "
              "   1  fi    1\r\n"
              "* [T:\\usr                                  ]  Alloc      4096  File      1000  al  "
              "  7  fi    1\r\n"
              "\r\n");
}

TEST_F(Report, TargetsThatAreNoRegularFileAreRefused)
{
    publish_fixture(report_directory());
    fs::create_directory(dir / "a_directory");
    {
        std::ofstream(dir / "victim", std::ios::binary) << "keep";
    }
    // A link is refused even when it leads to a regular file, so a report cannot end up in a file
    // other than the one named.
    fs::create_symlink(dir / "victim", dir / "a_link");
    fs::create_symlink(dir / "missing", dir / "dangling");
    // The box names the target and the reason.
    struct Case {
        const char* target;
        const char* box;
    } cases[] = {
        {"a_directory", "Print/Write: Open Error: a_directory: Is a directory"},
        {"a_link", "Print/Write: Open Error: a_link: ist ein symbolischer Link"},
        {"dangling", "Print/Write: Open Error: dangling: ist ein symbolischer Link"},
        {"no_such_dir/file",
         "Print/Write: Open Error: no_such_dir/file: No such file or directory"},
        {"", "Print/Write: Open Error: kein Name"},
    };
    for (const Case& c : cases) {
        set_target(c.target);
        // The answer is given in advance, because the box opens inside write_report and the test
        // has no chance to reply while that call runs.
        win_test_answer_msgbox(MBID_OK);
        EXPECT_EQ(write_report(HWND_DESKTOP), 0) << c.target;
        ULONG style = 0;
        EXPECT_EQ(last_box(&style), c.box);
        EXPECT_EQ(style, static_cast<ULONG>(MB_OK | MB_ICONEXCLAMATION)) << c.target;
    }
    // Refusing must happen before anything is written: the file behind the link keeps its text,
    // and the target of the dangling link is not created.
    EXPECT_EQ(read_file(dir / "victim"), "keep");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The line as the classic format writes it, for names of plain ASCII.
static std::string classic_line(char mark, const std::string& path, uint64_t alloc, uint64_t bytes,
                                uint64_t tree_files, uint64_t own_files)
{
    char line[256];
    // The width and the precision are both 40, so shorter paths are padded and longer ones cut.
    // printf counts bytes here, which agrees with the report's columns for ASCII names only.
    snprintf(line, sizeof line, "%c [%-*.*s]  Alloc %9llu  File %9llu  al %4llu  fi %4llu\r\n",
             mark, 40, 40, path.c_str(), (unsigned long long)alloc, (unsigned long long)bytes,
             (unsigned long long)tree_files, (unsigned long long)own_files);
    return line;
}

TEST_F(Report, AScannedTreeIsReportedWithTheFiguresOfItsFiles)
{
    fs::path root = dir / "tree";
    auto put = [](const fs::path& p, size_t n) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << std::string(n, 'r');
    };
    put(root / "a.txt", 5000);
    put(root / "x" / "big", 70000);
    put(root / "x" / "one", 1);
    fs::create_directories(root / "y");
    // st_blocks counts units of 512 bytes whatever the block size of the file system. Taking the
    // figures from the files themselves keeps the test independent of where it runs.
    auto alloc_of = [](const fs::path& p) {
        struct stat st;
        EXPECT_EQ(lstat(p.c_str(), &st), 0);
        return static_cast<uint64_t>(st.st_blocks) * 512;
    };
    uint64_t own = alloc_of(root / "a.txt");
    uint64_t x = alloc_of(root / "x" / "big") + alloc_of(root / "x" / "one");
    // Drive T: now stands for the new tree. The report is written beside that tree and not into
    // it, so it cannot change the figures.
    setenv("KARU3_DRIVES", ("T=" + root.string()).c_str(), 1);
    DirNode* tree = Pfad_Lesen("T:");
    ASSERT_NE(tree, nullptr);
    // The shared pointer takes over the scanned tree, and write_report reads it from tree_root.
    tree_root.store(std::shared_ptr<const DirTree>(new DirTree{tree}));

    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
    // 5000 + 70000 + 1 = 75001 bytes in three files, one of them directly in T:. The blocks of the
    // directories themselves are not part of the total.
    std::string want = classic_line('#', "T:", own + x, 75001, 3, 1);
    // x is the biggest; the own files of T: come next, then the empty y.
    want += classic_line('*', "T:\\x", x, 70001, 2, 2);
    want += classic_line('*', "T:", own, 5000, 3, 1);
    want += classic_line('*', "T:\\y", 0, 0, 0, 0);
    want += "\r\n";
    EXPECT_EQ(read_file(dir / "karu3.dat"), want);
}

// A spooler of our own on PATH: it keeps what it is given, or fails.
static void fake_spooler(const fs::path& dir, const std::string& body)
{
    fs::create_directories(dir);
    // The stream is closed at the end of the statement, so the script is complete before it is
    // made executable and run.
    std::ofstream(dir / "lp") << "#!/bin/sh\n" << body << "\n";
    fs::permissions(dir / "lp", fs::perms::owner_all);
}

TEST_F(Report, ThePrinterGetsTheReportThroughTheSpooler)
{
    publish_fixture(report_directory());
    // getenv gives a null pointer when PATH is not set, and a std::string must not be built from
    // one.
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    fs::path bin = dir / "bin";
    fake_spooler(bin, "cat > '" + (dir / "printed").string() + "'");
    // The new directory comes first, so its lp hides a real one. The old path stays behind it
    // because the script needs cat.
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    set_target("PRN");
    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
    EXPECT_EQ(read_file(dir / "printed"), kReport);
    // "PRN" names the printer, so no file of that name may appear in the working directory.
    EXPECT_FALSE(fs::exists(dir / "PRN"));

    // A spooler that fails, or none at all, leaves the report unprinted.
    fake_spooler(bin, "cat > /dev/null; exit 1");
    // The failing spooler reads its whole input before it exits with 1, so the error is seen from
    // its exit status and not from a broken pipe.
    set_target("LPT1");
    win_test_answer_msgbox(MBID_OK);
    EXPECT_EQ(write_report(HWND_DESKTOP), 0);
    ULONG style = 0;
    EXPECT_EQ(last_box(&style), "Print/Write: Open Error: LPT1: der Spooler lp ist gescheitert");
    // The script lies in dir/bin, so a PATH of dir alone holds no lp at all.
    setenv("PATH", dir.string().c_str(), 1);
    win_test_answer_msgbox(MBID_OK);
    EXPECT_EQ(write_report(HWND_DESKTOP), 0);
    EXPECT_EQ(last_box(&style), "Print/Write: Open Error: LPT1: kein Spooler lp gefunden");
    // PATH belongs to the whole process, and later tests may start programs through it.
    setenv("PATH", old_path.c_str(), 1);
}

// A file-size limit makes the target refuse the rest of the report, as a full disk does.
TEST_F(Report, AWriteErrorCountsAsNotWritten)
{
    publish_fixture(report_directory());
    // The limit is set in a child, so it ends with that process and the tests that follow can
    // write as before.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WinSetNoWait(TRUE);
        // By default this signal would end the process at the limit. Ignored, it lets the write
        // fail with an error that write_report can see.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {300, 300};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running exit handlers or flushing the stream buffers copied from
        // the parent, so test output is not printed twice.
        _exit(static_cast<int>(write_report(HWND_DESKTOP)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit status is the result of write_report, so 0 here means "not written" and not
    // success.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // What fitted stays in the file: exactly the first 300 bytes, with no attempt to remove them.
    EXPECT_EQ(read_file(dir / "karu3.dat"), kReport.substr(0, 300));

    // With room for it the same report is written whole.
    fs::remove(dir / "karu3.dat");
    // The partial file was removed first, since the report would otherwise be appended to it.
    EXPECT_EQ(write_report(HWND_DESKTOP), 1);
}

// The figures have minimum widths of 9 and 4. Larger numbers widen their column and are never cut,
// while the path always takes 40 columns.
TEST(ReportLine, ColumnsWidenAndNamesCutInCharacters)
{
    struct Case {
        char mark;
        std::string path;
        uint64_t alloc, bytes, tree_files, own_files;
        std::string line;
    } cases[] = {
        {'*', std::string(40, 'x'), 1, 2, 3, 4,
         "* [" + std::string(40, 'x') + "]  Alloc         1  File         2  al    3  fi    4\r\n"},
        {'*', std::string(41, 'x'), 999999999, 0, 9999, 0,
         "* [" + std::string(40, 'x') + "]  Alloc 999999999  File         0  al 9999  fi    0\r\n"},
        {'#', "T:", 1000000000, UINT64_MAX, 10000, 1,
         "# [T:" + std::string(38, ' ') +
             "]  Alloc 1000000000  File 18446744073709551615  al 10000  fi    1\r\n"},
        // Each escape takes its four columns; a UTF-8 character one.
        {'*', "T:\\\x7F\x01", 0, 0, 0, 0,
         "* [T:\\\\x7F\\x01" + std::string(29, ' ') +
             "]  Alloc         0  File         0  al    0  fi    0\r\n"},
        {'*', "T:\\" + std::string(36, 'a') + "\xE2\x82\xAC\xE2\x82\xAC", 0, 0, 0, 0,
         "* [T:\\" + std::string(36, 'a') +
             "\xE2\x82\xAC]  Alloc         0  File         0  al    0  fi    0\r\n"},
    };
    // "T:\" and two escapes take 3 + 4 + 4 = 11 columns, so 29 spaces follow. In the last case 39
    // columns are used before the first three-byte character, which fills the 40th; the second is
    // dropped whole and not split into bytes.
    for (const Case& c : cases) {
        // The text already in the string must survive, because a report is built by appending one
        // line after another.
        std::string out = "kept|";
        append_report_line(out, c.mark, c.path, c.alloc, c.bytes, c.tree_files, c.own_files);
        EXPECT_EQ(out, "kept|" + c.line) << c.path;
    }
}
