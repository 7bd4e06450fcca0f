// Start-up without a window: command line, start drive, file names, start lines, title.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "shell/trace.h"
#include "tests/support/child.h"
#include "tests/support/env.h"
#include "tests/unit/scan/scan_fixture.h"
#include "window/winhelp.h"

namespace fs = std::filesystem;

// Runs the command line as main does, after the defaults, on current drive C:.
static void run_command_line(std::vector<std::string> args)
{
    // The defaults come first because the globals outlive a call: a case after "-E" would
    // otherwise still see auto_print set. ini_path is then given a recognisable name, so a case
    // without -I shows that the parser left it alone, and a case with a bare -I shows that it was
    // emptied.
    set_defaults();
    ini_path = "default.ini";
    args.insert(args.begin(), "karu3");
    // argv points into the strings of args, so the program name is inserted before this loop.
    // Growing args afterwards could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The vector has no closing null pointer, so the count is the only bound the parser gets.
    read_command_line((int)argv.size(), argv.data());
}

// Options are taken with '-' or '/', in either case, and unknown ones such as -X change nothing.
// What is not an option is a path, which is stored in program form with an upper-case drive
// letter.
TEST(CommandLine, OptionsAndPaths)
{
    make_dir("cmd/sub");
    make_dir("conf");
    // A relative Linux name after -I is expected below the real working directory, so "-imy.ini"
    // gives cwd + "/my.ini".
    const std::string cwd = fs::current_path().string();
    // host_of gives the Linux name of something on drive T:, which is why this argument must come
    // back as "T:\cmd\sub".
    const std::string linux_dir = host_of("cmd/sub");
    struct Case {
        std::vector<std::string> args;
        int auto_print, trace_on;
        std::string ini;
        std::string path;  // "" when none was given
    } cases[] = {
        {{}, 0, 0, "default.ini", ""},
        {{"-E"}, 1, 0, "default.ini", ""},
        {{"/e"}, 1, 0, "default.ini", ""},
        {{"-L"}, 0, 1, "default.ini", ""},
        {{"/l"}, 0, 1, "default.ini", ""},
        {{"-Lmore"}, 0, 1, "default.ini", ""},
        {{"-X"}, 0, 0, "default.ini", ""},
        {{"/?"}, 0, 0, "default.ini", ""},
        {{"-I"}, 0, 0, "", ""},
        {{"-imy.ini"}, 0, 0, cwd + "/my.ini", ""},
        {{"-I/etc/x.ini"}, 0, 0, "/etc/x.ini", ""},
        {{"-IT:\\conf\\k.ini"}, 0, 0, host_of("conf/k.ini"), ""},
        {{"-IQ:\\no\\drive.ini"}, 0, 0, "", ""},
        {{"d:\\temp\\x"}, 0, 0, "default.ini", "D:\\temp\\x"},
        {{"e:"}, 0, 0, "default.ini", "E:"},
        {{"temp\\x"}, 0, 0, "default.ini", "C:\\temp\\x"},
        {{linux_dir}, 0, 0, "default.ini", "T:\\cmd\\sub"},
        {{"/"}, 0, 0, "default.ini", "C:"},
        {{"-E", "c:", "-L", "d:\\x", "-Ia.ini", "-I"}, 1, 1, "", "D:\\x"},
    };
    // Later arguments win: in the last case "d:\x" replaces "c:", and the bare "-I" empties the
    // name that "-Ia.ini" had set. A drive that does not exist, as in "-IQ:\no\drive.ini", also
    // leaves the profile name empty.
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        run_command_line(c.args);
        EXPECT_EQ(auto_print, c.auto_print) << shown;
        EXPECT_EQ(trace_on, c.trace_on) << shown;
        EXPECT_EQ(ini_path, c.ini) << shown;
        // have_path must agree with command_path, so "no path given" is seen in the flag as well
        // as in the empty string.
        EXPECT_EQ(start_state.have_path, !c.path.empty()) << shown;
        EXPECT_EQ(start_state.command_path, c.path) << shown;
    }
    // A relative name in program form lies below the current directory of the current drive.
    set_defaults();
    // Drives count from A as 1, so 20 is T. With directory "conf" the name "sub\k.ini" becomes
    // T:\conf\sub\k.ini, and that is host_of("conf/sub/k.ini"). Both fields are set after
    // set_defaults and before the parse, which uses them.
    start_state.current_disk = 20;
    start_state.current_dir = "conf";
    std::vector<std::string> args = {"karu3", "-Isub\\k.ini"};
    std::vector<char*> argv = {args[0].data(), args[1].data()};
    read_command_line(2, argv.data());
    EXPECT_EQ(ini_path, host_of("conf/sub/k.ini"));
    // trace_on is a global that outlives the test, and with it set later tests would write trace
    // lines.
    trace_on = 0;
}

// A path on the command line decides first. Without one, Start_LW_yes selects between Start_Drive
// and the current disk: 1 with 'E' gives E:, 0 with disk 20 gives T:.
TEST(StartDrive, ChoiceOfTheFirstDrive)
{
    struct Case {
        std::vector<std::string> args;
        USHORT start_lw;
        char start_drive;
        ULONG current_disk;
        std::string current_dir;
        std::string expected;
    } cases[] = {
        {{}, 1, 'C', 3, "", "C:"},
        {{}, 1, 'E', 20, "x\\y", "E:"},
        {{}, 0, 'E', 20, "x\\y", "T:"},
        {{}, 0, 'E', 3, "", "C:"},
        {{"temp"}, 1, 'E', 3, "", "C:"},
        {{"d:\\temp\\x"}, 1, 'E', 3, "", "D:"},
        {{"d:\\temp\\x"}, 0, 'E', 20, "a", "D:"},
        {{"-L", "f:"}, 1, 'E', 3, "", "F:"},
    };
    for (const Case& c : cases) {
        // This call serves for its defaults alone. The arguments are parsed below by a direct
        // call, because going through run_command_line again would run set_defaults after the
        // current disk and directory were set.
        run_command_line({});
        start_state.current_disk = c.current_disk;
        start_state.current_dir = c.current_dir;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "karu3");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        read_command_line((int)argv.size(), argv.data());
        // Both must be in place before choose_start_drive. In the cases with a path they are set
        // to something else on purpose: "temp" on disk 3 gives C: although 'E' is asked for.
        Start_LW_yes = c.start_lw;
        Start_Drive = c.start_drive;
        choose_start_drive();
        // Path and directory are dropped here: "d:\temp\x" measures and shows "D:", and the
        // current directory "x\y" does not appear either.
        EXPECT_EQ(copy_path(Pfad_Messen), c.expected) << args.size() << " " << c.start_lw;
        EXPECT_EQ(copy_path(Pfad_Anzeige), c.expected);
    }
    trace_on = 0;
}

// A folder named as Linux names it is shown once its drive is measured; the drive forms select
// the drive alone; a path that names no folder is named with its reason, and the window then
// starts on the current drive.
TEST(StartDrive, AFolderIsShownAndOneThatIsNotThereIsNamed)
{
    // One directory and one plain file are enough for both outcomes: a folder that can be shown,
    // and a name that exists but is refused with "Not a directory".
    make_dir("shown/sub");
    make_file("shown/file", 10);
    // measured is expected in Pfad_Messen and shown in Pfad_Anzeige. They differ just for a Linux
    // name of a folder below the drive's root: T: is measured, T:\shown\sub is shown.
    // "/./sub/../sub/" is reduced to the same folder first.
    struct Case {
        std::string arg;
        const char* measured;
        const char* shown;
        std::string error;  // "" when the argument names what it should
    } cases[] = {
        {host_of("shown/sub"), "T:", "T:\\shown\\sub", ""},
        {host_of("shown") + "/./sub/../sub/", "T:", "T:\\shown\\sub", ""},
        {host_of(""), "T:", "T:", ""},
        {"T:\\shown\\sub", "T:", "T:", ""},
        {"t:\\shown", "T:", "T:", ""},
        {"sub\\x", "C:", "C:", ""},
        {"/nonexistent/foo", "C:", "C:", "/nonexistent/foo: No such file or directory"},
        {"nowhere", "C:", "C:", "nowhere: No such file or directory"},
        {host_of("shown/file"), "C:", "C:", host_of("shown/file") + ": Not a directory"},
        {"/nonexistent/l\x01ne", "C:", "C:", "/nonexistent/l\\x01ne: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        run_command_line({c.arg});
        // E: is asked for in every case and must never win. Even a faulty path starts on C:, the
        // current drive, and not on the configured one.
        Start_LW_yes = 1;
        Start_Drive = 'E';
        choose_start_drive();
        EXPECT_EQ(copy_path(Pfad_Messen), c.measured);
        EXPECT_EQ(copy_path(Pfad_Anzeige), c.shown);
        // The reason carries the name as it was typed, with control bytes escaped: the byte 0x01
        // appears as the four characters \x01.
        EXPECT_EQ(start_state.path_error, c.error);
    }
    // A later argument overrides the earlier one, and with it its fault.
    run_command_line({"/nonexistent/foo", host_of("shown/sub")});
    // The first argument had set an error. It must be gone once the second one names a folder, or
    // the window would report a path that is no longer used.
    EXPECT_EQ(start_state.path_error, "");
    EXPECT_EQ(start_state.command_path, "T:\\shown\\sub");
}

// Here the current disk comes from the real working directory, and the start settings are whatever
// set_defaults leaves, with nothing set by hand between the steps.
TEST(StartDrive, NoArgumentsNoProfileStartsOnC)
{
    set_defaults();
    query_current_dir();
    // The temporary vector lives until the end of this full expression, which covers the call but
    // nothing after it.
    read_command_line(1, std::vector<char*>{(char*)"karu3"}.data());
    choose_start_drive();
    EXPECT_EQ(copy_path(Pfad_Messen), "C:");
    EXPECT_EQ(copy_path(Pfad_Anzeige), "C:");
}

// The working directory lies below the root of T:, so it must come back as disk 20 and a directory
// with backslashes, without drive letter or leading backslash.
TEST(CurrentDirectory, DriveAndDirectoryOfTheWorkingDirectory)
{
    make_dir("cwd/with space/deeper");
    std::string before = fs::current_path().string();
    // chdir acts on the whole process. The old directory is kept in before and restored at the
    // end, since other tests resolve relative names.
    ASSERT_EQ(chdir(host_of("cwd/with space/deeper").c_str()), 0);
    set_defaults();
    query_current_dir();
    EXPECT_EQ(start_state.current_disk, 20u);
    EXPECT_EQ(start_state.current_dir, "cwd\\with space\\deeper");
    // Deeper than any fixed buffer.
    std::string rel = "cwd/" + std::string(200, 'a') + "/" + std::string(200, 'b');
    // The expected directory has 4 + 200 + 1 + 200 = 405 characters, while each single name stays
    // under the usual 255 byte limit of a Linux file name.
    make_dir(rel);
    ASSERT_EQ(chdir(host_of(rel).c_str()), 0);
    query_current_dir();
    EXPECT_EQ(start_state.current_dir,
              "cwd\\" + std::string(200, 'a') + "\\" + std::string(200, 'b'));
    // Back to where the test began, so that relative names in later tests mean the same as before.
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(StartTrace, TheThreeStartLines)
{
    trace_on = 1;
    // With the pipe off the lines go straight to log_path and can be read back as a file.
    pipe_active = 0;
    log_path = karu3_test_home() + "/start.log";
    // Single digits show that the time is written without padding: 7, 5 and 0 give "7:5:0".
    start_state.hour = 7;
    start_state.minute = 5;
    start_state.second = 0;
    start_state.current_disk = 20;
    // The newline must come out as \x0A, or a directory name could start a log line of its own.
    // The three bytes after "line" stand for a backslash inside a name and are written as one.
    start_state.current_dir = "new\nline\xEF\x81\x9Cx";
    // The "%s" in the program name must reach the log unchanged, which shows that the name is not
    // used as a format.
    trace_start("/opt/karu3/karu3 %s");
    trace_on = 0;
    std::string text = read_file(log_path);
    std::string expected[] = {"KARU3 Started at 7:5:0\n", "info: currpath=[T:new\\x0Aline\\x]\n",
                              "info: arg-0   =[/opt/karu3/karu3 %s]\n"};
    // Each line starts with 35 bytes: 15 for the function, a bar, 12 for the source, a bar, four
    // digits, a bar and a space. The first 29 are compared; the digits are skipped because they
    // change whenever the source lines move.
    size_t at = 0;
    for (const std::string& e : expected) {
        // Checked before the substr calls below, which throw when they start past the end of a log
        // that is too short.
        ASSERT_LE(at + 35 + e.size(), text.size());
        EXPECT_EQ(text.substr(at, 29), "main           |karu3       |");
        EXPECT_EQ(text.substr(at + 35, e.size()), e);
        at += 35 + e.size();
    }
    // The log must end exactly after the third line, so an additional line fails the test too.
    EXPECT_EQ(at, text.size());
}

TEST(Title, VersionPathSizeAndFiles)
{
    // The last two fields default to 0, so cases that do not name them expect a title without the
    // "ausgelassen" part. It appears as soon as one of the two counts is not zero.
    struct Case {
        std::string path;
        uint64_t bytes, files;
        std::string expected;
        uint64_t left_dirs = 0, left_files = 0;
    } cases[] = {
        {"C:", 0, 0, "KARU3 V1.42  C:     0B,0"},
        // What the scan left out is named after the figures.
        {"C:", 4096, 3, "KARU3 V1.42  C:     4KB,3  (ausgelassen: 2 Verz., 0 Dateien)", 2, 0},
        {"C:", 4096, 3, "KARU3 V1.42  C:     4KB,3  (ausgelassen: 0 Verz., 5 Dateien)", 0, 5},
        {"C:\\usr\\a\xEF\x81\x9C"
         "b",
         5 * 1048576 + 1, 42,
         "KARU3 V1.42  C:\\usr\\a\xE2\xA7\xB5"
         "b   5.0MB,42"},
        {"D:\\x", 1536, 7, "KARU3 V1.42  D:\\x     2KB,7"},
        {"E:", uint64_t(5) << 32, 5000000000ull, "KARU3 V1.42  E:  20.0GB,5000000000"},
    };
    for (const Case& c : cases) {
        set_path(Pfad_Anzeige, c.path);
        // format_title takes its figures from these globals. Sizes are rounded: 1536 bytes become
        // 2KB, 5 * 1048576 + 1 become 5.0MB, and 5 << 32 is 20.0GB. The file count 5000000000
        // needs more than 32 bits.
        title_bytes = c.bytes;
        title_files = c.files;
        left_out_dirs = c.left_dirs;
        left_out_files = c.left_files;
        char buf[256];
        int len = format_title(buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.expected);
        // The result counts bytes and not characters: the backslash sign in the third path is one
        // character but adds three.
        EXPECT_EQ(len, (int)c.expected.size());
    }
}

// The names run in a child as nobody, so "writable" means what it means for a user.
struct NamesRun {
    std::string ini, log;
};
// Runs engine_host with "names" and the program's path in a child and returns the two lines it
// prints, "ini ..." first and "log ..." second. The order of the reads must match the order of
// printing.
static NamesRun names_as_nobody(const std::string& program)
{
    std::string config = host_of("xdg/config"), state = host_of("xdg/state");
    // The base directories are passed through env inside the unprivileged command, so they are set
    // for the child whatever happens to the environment when the rights are dropped.
    std::vector<std::string> argv =
        as_unprivileged({"/usr/bin/env", "XDG_CONFIG_HOME=" + config, "XDG_STATE_HOME=" + state,
                         engine_host(), "names", program});
    EXPECT_FALSE(argv.empty()) << "root without setpriv cannot drop its rights";
    // The failure is already recorded above. The empty result makes the comparisons of the caller
    // fail instead of starting an empty command.
    if (argv.empty()) return {};
    ChildProcess child = start_child(argv);
    NamesRun r;
    r.ini = read_line(&child);
    r.log = read_line(&child);
    EXPECT_EQ(finish_child(&child), 0);
    return r;
}

// Three program directories stand for the three outcomes: "mine" has a writable profile, "bare"
// has none, and "shared" has one that the user can read but not change.
TEST(FileNames, BesideTheProgramOrPerUser)
{
    for (const char* d : {"xdg/config", "xdg/state", "mine", "shared", "bare"}) {
        make_dir(d);
        // chmod sets the mode exactly, whereas the mode given when a directory is created is
        // reduced by the umask. The child runs as another user and needs the write bit for others.
        chmod(host_of(d).c_str(), 0777);
    }
    // Without write permission for anyone, this directory counts as a program installed for
    // everybody.
    chmod(host_of("shared").c_str(), 0555);
    // The child may pass through xdg but not create anything in it, so config and state had to
    // exist beforehand.
    chmod(host_of("xdg").c_str(), 0755);
    // A writable profile in a writable directory: portable use.
    make_file("mine/KARU3.INI", 10);
    // Directory and file are both writable for the child, which makes the profile and the log stay
    // beside the program.
    chmod(host_of("mine/KARU3.INI").c_str(), 0666);
    NamesRun portable = names_as_nobody(host_of("mine/karu3"));
    EXPECT_EQ(portable.ini, "ini " + host_of("mine/KARU3.INI"));
    EXPECT_EQ(portable.log, "log " + host_of("mine/KARU3.LOG"));

    // No profile beside the program: the per-user places, nothing made at the profile's name.
    NamesRun bare = names_as_nobody(host_of("bare/karu3"));
    EXPECT_EQ(bare.ini, "ini " + host_of("xdg/config/karu3/KARU3.INI"));
    EXPECT_EQ(bare.log, "log " + host_of("xdg/state/karu3/KARU3.LOG"));
    // Deriving the name must not create the profile; there was nothing to copy.
    EXPECT_FALSE(fs::exists(host_of("xdg/config/karu3/KARU3.INI")));

    // A profile beside a program installed for everybody: copied once into the user's place.
    chmod(host_of("shared").c_str(), 0755);
    // The size 1234 identifies this first version of the profile in the checks below.
    make_file("shared/KARU3.INI", 1234);
    chmod(host_of("shared/KARU3.INI").c_str(), 0444);
    chmod(host_of("shared").c_str(), 0555);
    NamesRun shared = names_as_nobody(host_of("shared/karu3"));
    EXPECT_EQ(shared.ini, "ini " + host_of("xdg/config/karu3/KARU3.INI"));
    EXPECT_EQ(shared.log, "log " + host_of("xdg/state/karu3/KARU3.LOG"));
    EXPECT_EQ(read_file(host_of("xdg/config/karu3/KARU3.INI")),
              read_file(host_of("shared/KARU3.INI")));
    struct stat st;
    ASSERT_EQ(stat(host_of("xdg/config/karu3/KARU3.INI").c_str(), &st), 0);
    // The copy belongs to the user alone and must be writable, so it does not take over the mode
    // 0444 of its source.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    chmod(host_of("shared").c_str(), 0755);
    chmod(host_of("shared/KARU3.INI").c_str(), 0644);
    // The source now has another size. If the next run copied again, the user's profile would
    // shrink from 1234 to 99 bytes and the user's own settings would be lost.
    make_file("shared/KARU3.INI", 99);
    chmod(host_of("shared").c_str(), 0555);
    names_as_nobody(host_of("shared/karu3"));
    EXPECT_EQ(fs::file_size(host_of("xdg/config/karu3/KARU3.INI")), 1234u) << "copied once";
    // Nothing was left behind in the program's directory by the probe.
    for (const char* d : {"mine", "shared", "bare"})
        for (const auto& e : fs::directory_iterator(host_of(d)))
            EXPECT_EQ(e.path().filename().string().rfind(".KARU3", 0), std::string::npos)
                << e.path();
}

// A relative or empty base directory counts as not set, so both names fall back to the usual
// places below HOME.
TEST(FileNames, RelativeBaseDirectoriesAreIgnored)
{
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    setenv("XDG_STATE_HOME", "", 1);
    setenv("HOME", karu3_test_home().c_str(), 1);
    // The directory "nowhere" was not made, so no profile beside the program can be chosen in
    // place of the per-user one.
    derive_file_names(host_of("nowhere/karu3").c_str());
    EXPECT_EQ(ini_path, karu3_test_home() + "/.config/karu3/KARU3.INI");
    EXPECT_EQ(log_path, karu3_test_home() + "/.local/state/karu3/KARU3.LOG");
}
