// The Debian package: built with cpack, its fields and files, unpacked and run from its menu
// entry's Exec line on a fixture drive; and installed with apt-get where the test may.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

#include "tests/packaging/tool_run.h"
#include "tests/support/batch_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

static std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Builds the package into the test's own directory; its path, or "" with the reason in *why.
static std::string build_deb(std::string* why)
{
    std::string out = karu3_test_home() + "/pkg";
    ToolRun r = run_tool({"cpack", "--config", std::string(KARU3_BUILD_DIR) + "/CPackConfig.cmake",
                          "-G", "DEB", "-B", out},
                         env_with({}), KARU3_BUILD_DIR, 180000);
    if (r.exit_code != 0) {
        *why = r.out + r.err;
        return "";
    }
    std::string arch = trimmed(run_tool({"dpkg", "--print-architecture"}, env_with({}), "/").out);
    std::string deb = out + "/karu3_" + KARU3_PROJECT_VERSION + "_" + arch + ".deb";
    if (!fs::is_regular_file(deb)) *why = "no " + deb + " in:\n" + r.out;
    return fs::is_regular_file(deb) ? deb : "";
}

static std::string field(const std::string& deb, const char* name)
{
    return trimmed(run_tool({"dpkg-deb", "-f", deb, name}, env_with({}), "/").out);
}

// The Exec line of the menu entry as the desktop runs it: %f becomes the folder given, -E is
// added so that the run writes its report and ends.
static std::vector<std::string> exec_line(const std::string& desktop, const std::string& folder)
{
    std::vector<std::string> argv;
    std::string exec = desktop_key(desktop, "Exec") + " ";
    for (size_t start = 0, end; (end = exec.find(' ', start)) != std::string::npos;
         start = end + 1) {
        std::string word = exec.substr(start, end - start);
        if (word == "%f")
            argv.push_back(folder);
        else if (!word.empty())
            argv.push_back(word);
    }
    argv.push_back("-E");
    return argv;
}

class DebPackage : public ::testing::Test {
  protected:
    std::string deb;
    void SetUp() override
    {
#ifdef KARU3_SANITIZED
        GTEST_SKIP() << "a sanitizer build is not what is packaged";
#endif
        std::string why;
        deb = build_deb(&why);
        ASSERT_NE(deb, "") << why;
    }
};

// Its control fields, with the dependencies worked out from the binaries.
TEST_F(DebPackage, FieldsAndDependencies)
{
    EXPECT_EQ(field(deb, "Package"), "karu3");
    EXPECT_EQ(field(deb, "Version"), KARU3_PROJECT_VERSION);
    EXPECT_EQ(field(deb, "Section"), "utils");
    EXPECT_EQ(field(deb, "Maintainer"), "KARU3 developers <karu3@karu3.invalid>");
    std::string depends = field(deb, "Depends");
    for (const char* lib : {"libc6", "libstdc\\+\\+6", "libqt6core6", "libqt6gui6",
                            "libqt6widgets6", "libsqlite3-0", "libzstd1"})
        EXPECT_TRUE(
            std::regex_search(depends, std::regex(std::string("(^|, )") + lib + " \\(>= [0-9]")))
            << lib << " in " << depends;
    // Each dependency is a package that this machine has, as the binaries were linked here.
    const std::regex name("([a-z0-9.+-]+) \\(");
    for (std::sregex_iterator it(depends.begin(), depends.end(), name), end; it != end; ++it) {
        ToolRun q =
            run_tool({"dpkg-query", "-W", "-f", "${Status}", (*it)[1].str()}, env_with({}), "/");
        EXPECT_EQ(q.out, "install ok installed") << (*it)[1].str();
    }
}

// Debian's own package checker has nothing to say: no error and no warning.
TEST_F(DebPackage, LintianFindsNoErrorOrWarning)
{
    ToolRun r = run_tool({"lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", deb},
                         env_with({}), karu3_test_home(), 120000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("W: "), std::string::npos) << r.out;
}

// The files of the package are the installed tree under /usr; unpacked, the menu entry's Exec
// line measures the drive that holds the folder it is given and reports that folder, and the
// profile goes to the user's configuration, not beside the program.
TEST_F(DebPackage, UnpackedItRunsFromItsMenuEntry)
{
    std::string root = karu3_test_home() + "/root";
    ToolRun x = run_tool({"dpkg-deb", "-x", deb, root}, env_with({}), "/");
    ASSERT_EQ(x.exit_code, 0) << x.err;
    EXPECT_EQ(files_below(root + "/usr"), installed_files());
    ToolRun list = run_tool({"dpkg-deb", "-c", deb}, env_with({}), "/");
    EXPECT_NE(list.out.find("root/root"), std::string::npos) << "files owned by root";

    BatchFixture f = make_batch_fixture(karu3_test_home() + "/fix");
    std::map<std::string, std::string> env = batch_env(f);
    env["PATH"] = root + "/usr/bin:/usr/bin:/bin";
    std::vector<std::string> argv =
        exec_line(root + "/usr/share/applications/karu3.desktop", f.root + "/big");
    ASSERT_EQ(argv.at(0), "karu3");
    ToolRun r = run_tool(argv, env, f.work, 30000);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root + "/big", "T:\\big"));
    EXPECT_TRUE(fs::is_regular_file(karu3_test_home() + "/config/karu3/KARU3.INI"));
    EXPECT_FALSE(fs::exists(root + "/usr/bin/KARU3.INI"));
}

// apt-get accepts it on this machine: every dependency can be had.
TEST_F(DebPackage, AptGetCanInstallIt)
{
    ToolRun r = run_tool({"apt-get", "-s", "-o", "Debug::NoLocking=1", "install", deb},
                         env_with({{"DEBIAN_FRONTEND", "noninteractive"}}), "/", 120000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.out.find("Inst karu3 ") != std::string::npos ||
                r.out.find("karu3 is already the newest version") != std::string::npos)
        << r.out;
}

// Installed for real, where the machine is ours to change (root, no karu3 installed yet): the
// menu finds it under /usr, man finds its page, and the Exec line runs; removed again after.
TEST_F(DebPackage, InstalledWithAptGetItRunsAndGoesAgain)
{
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    if (std::getenv("KARU3_NO_SYSTEM_INSTALL")) GTEST_SKIP() << "KARU3_NO_SYSTEM_INSTALL is set";
    ToolRun before = run_tool({"dpkg-query", "-W", "-f", "${Status}", "karu3"}, env_with({}), "/");
    if (before.out.find("installed") != std::string::npos &&
        before.out.find("not-installed") == std::string::npos)
        GTEST_SKIP() << "a karu3 package is installed already; it stays as it is";

    auto apt_env = env_with({{"DEBIAN_FRONTEND", "noninteractive"}});
    ToolRun in = run_tool({"apt-get", "install", "-y", "-q", "-o", "DPkg::Lock::Timeout=60",
                           "--no-install-recommends", deb},
                          apt_env, "/", 240000);
    ASSERT_EQ(in.exit_code, 0) << in.out << in.err;
    ToolRun files = run_tool({"dpkg", "-L", "karu3"}, env_with({}), "/");
    for (const std::string& rel : installed_files())
        EXPECT_NE(files.out.find("/usr/" + rel + "\n"), std::string::npos) << rel;
    ToolRun man = run_tool({"man", "-w", "karu3"}, env_with({{"LC_ALL", "C.UTF-8"}}), "/");
    EXPECT_EQ(trimmed(man.out), "/usr/share/man/man1/karu3.1.gz") << man.err;

    BatchFixture f = make_batch_fixture(karu3_test_home() + "/fix");
    std::map<std::string, std::string> env = batch_env(f);
    env["PATH"] = "/usr/bin:/bin";
    ToolRun r =
        run_tool(exec_line("/usr/share/applications/karu3.desktop", f.root), env, f.work, 30000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root, "T:"));

    ToolRun out =
        run_tool({"apt-get", "purge", "-y", "-q", "-o", "DPkg::Lock::Timeout=60", "karu3"}, apt_env,
                 "/", 240000);
    EXPECT_EQ(out.exit_code, 0) << out.out << out.err;
    EXPECT_FALSE(fs::exists("/usr/bin/karu3"));
    EXPECT_FALSE(fs::exists("/usr/share/applications/karu3.desktop"));
}
