// --help and --version of the three programs, and the program's own options beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/packaging/tool_run.h"
#include "tests/support/batch_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

static std::string built(const char* program)
{
    return std::string(KARU3_BUILD_DIR) + "/" + program;
}

// No display at all: only an answer given before start-up can end with 0.
static std::map<std::string, std::string> no_display()
{
    return env_with({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
}

struct GnuCase {
    const char* program;
    std::vector<std::string> args;
    std::string starts;                 // what standard output begins with
    std::vector<const char*> mentions;  // texts the answer holds
};

static void PrintTo(const GnuCase& c, std::ostream* os)
{
    *os << c.program;
    for (const auto& a : c.args)
        *os << " " << a;
}

class GnuOption : public ::testing::TestWithParam<GnuCase> {};

TEST_P(GnuOption, AnswersOnStandardOutputAndEndsWithZero)
{
    const GnuCase& c = GetParam();
    std::vector<std::string> argv = {built(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string home =
        karu3_test_home() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const char* sub : {"/config", "/state", "/runtime"})
        fs::create_directories(home + sub);
    std::map<std::string, std::string> env = no_display();
    env["XDG_CONFIG_HOME"] = home + "/config";
    env["XDG_STATE_HOME"] = home + "/state";
    env["XDG_RUNTIME_DIR"] = home + "/runtime";
    ToolRun r = run_tool(argv, env, home);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
    for (const char* m : c.mentions)
        EXPECT_NE(r.out.find(m), std::string::npos) << m << " in:\n" << r.out;
    // Nothing of a start-up: no profile, no log, no runtime objects.
    EXPECT_FALSE(fs::exists(home + "/config/karu3"));
    EXPECT_FALSE(fs::exists(home + "/state/karu3"));
    EXPECT_FALSE(fs::exists(home + "/runtime/karu3"));
}

INSTANTIATE_TEST_SUITE_P(
    AllPrograms, GnuOption,
    ::testing::Values(
        GnuCase{"karu3",
                {"--help"},
                "Aufruf: karu3 ",
                {"-E", "-IPROFIL", "-L", "LAUFWERK", "PFAD", "KARU3_DRIVES", "--version"}},
        GnuCase{
            "karu3post", {"--help"}, "Aufruf: karu3post NAME\n", {"\\SEM32\\KARU3_", "--version"}},
        GnuCase{"karu3pal", {"--help"}, "Aufruf: karu3pal\n", {"--help", "--version"}},
        GnuCase{"karu3",
                {"--version"},
                std::string("karu3 (KARU3) ") + KARU3_PROJECT_VERSION + "\n",
                {}},
        GnuCase{"karu3post", {"--version"}, "karu3post (KARU3) ", {KARU3_PROJECT_VERSION}},
        GnuCase{"karu3pal", {"--version"}, "karu3pal (KARU3) ", {KARU3_PROJECT_VERSION}},
        // Anywhere among the arguments; the first of the two counts.
        GnuCase{"karu3", {"-E", "-L", "T:", "--version", "--help"}, "karu3 (KARU3) ", {}},
        GnuCase{"karu3", {"/L", "--help", "--version"}, "Aufruf: karu3 ", {}},
        // -h is no option of karu3: it asks for the help too.
        GnuCase{"karu3", {"-E", "-h"}, "Aufruf: karu3 ", {"-h, --help"}},
        GnuCase{"karu3post", {"\\SEM32\\KARU3_00", "--help"}, "Aufruf: karu3post", {}}),
    [](const ::testing::TestParamInfo<GnuCase>& info) {
        std::string name = info.param.program;
        for (const auto& a : info.param.args)
            for (char ch : a)
                if (std::isalnum((unsigned char)ch)) name += ch;
        return name + "_" + std::to_string(info.index);
    });

// GNU programs fail when their answer cannot be written, as to a full disk.
TEST(GnuOption, AWriteErrorIsAFailure)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const char* program : {"karu3", "karu3post", "karu3pal"})
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(program) + " " + option);
            std::string cmd = "exec '" + built(program) + "' " + option + " > /dev/full";
            ToolRun r = run_tool({"/bin/sh", "-c", cmd}, no_display(), karu3_test_home());
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_NE(r.err.find("Schreibfehler"), std::string::npos) << r.err;
        }
}

// Only whole arguments are the GNU options: the rest keep their meaning. A batch run with a
// profile of its own and tracing on, among look-alikes, writes its report, its profile and
// its log as without them.
TEST(GnuOption, LookAlikesLeaveEIAndLWorking)
{
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/lookalikes");
    std::string ini = f.work + "/own.ini";
    RunResult r =
        run_karu3(f, {"--helpful", "--version=2", "-help", "-I" + ini, "-L", "--Help", "-E", "T:"},
                  batch_env(f));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root, "T:"));
    EXPECT_TRUE(fs::is_regular_file(ini));
    EXPECT_FALSE(fs::exists(karu3_test_home() + "/config/karu3/KARU3.INI"));
    std::string log = read_file(f.state + "/karu3/KARU3.LOG");
    EXPECT_NE(log.find("KARU3 Started at"), std::string::npos) << log;
    EXPECT_NE(log.find("KARU3 normal end"), std::string::npos) << log;
}

// With --help among them, a batch run does nothing else: no scan, no report.
TEST(GnuOption, HelpBesideEEndsBeforeTheScan)
{
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/helpbeside");
    std::map<std::string, std::string> env = batch_env(f);
    ToolRun r = run_tool({built("karu3"), "-E", "-L", "T:", "--help"}, env, f.work);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Aufruf: karu3 ", 0), 0u);
    EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
    EXPECT_FALSE(fs::exists(f.state + "/karu3/KARU3.LOG"));
}

// karu3post keeps its own rules: a wrong call is 2, a name that only looks like the option is
// a name.
TEST(GnuOption, Karu3postOtherwiseTakesOneName)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* says;
    } cases[] = {
        {{}, 2, "karu3post --help"},
        {{"a", "b"}, 2, "karu3post --help"},
        {{"--helpme"}, 1, "--helpme"},
        {{"\\SEM32\\KARU3_03"}, 1, "keine Semaphore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> argv = {built("karu3post")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ToolRun r = run_tool(argv, env_with({}), karu3_test_home());
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// --help, --version and karu3post's errors speak the locale's language: German for de and for
// C (and for nothing set), English for any other.
TEST(GnuOption, HelpAndErrorsFollowTheLocale)
{
    struct Case {
        std::map<std::string, std::string> locale;
        const char* usage;
        const char* licence;
        const char* post_error;
    } cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, "Usage: ", "Licence: MIT", "karu3post: no semaphore "},
        {{{"LANG", "de_DE.UTF-8"}}, "Aufruf: ", "Lizenz: MIT", "karu3post: keine Semaphore "},
        {{{"LANG", "C"}}, "Aufruf: ", "Lizenz: MIT", "karu3post: keine Semaphore "},
        {{{"LANG", ""}}, "Aufruf: ", "Lizenz: MIT", "karu3post: keine Semaphore "},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}},
         "Usage: ",
         "Licence: MIT",
         "karu3post: no semaphore "},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de"}},
         "Aufruf: ",
         "Lizenz: MIT",
         "karu3post: keine Semaphore "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.locale));
        for (const char* program : {"karu3", "karu3post", "karu3pal"}) {
            ToolRun help =
                run_tool({built(program), "--help"}, env_with(c.locale), karu3_test_home());
            EXPECT_EQ(help.exit_code, 0);
            EXPECT_EQ(help.out.rfind(std::string(c.usage) + program, 0), 0u) << help.out;
            ToolRun version =
                run_tool({built(program), "--version"}, env_with(c.locale), karu3_test_home());
            EXPECT_NE(version.out.find(c.licence), std::string::npos) << version.out;
        }
        ToolRun post = run_tool({built("karu3post"), "\\SEM32\\KARU3_03"}, env_with(c.locale),
                                karu3_test_home());
        EXPECT_EQ(post.exit_code, 1);
        EXPECT_EQ(post.err.rfind(c.post_error, 0), 0u) << post.err;
    }
}

// The English help names every option the German one names, so neither falls behind.
TEST(GnuOption, TheHelpNamesTheSameOptionsInBothLanguages)
{
    static const std::regex option("(^|[ ,\\[])(--?[a-zA-Z][a-z-]*)");
    auto options = [](const std::string& text) {
        std::set<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
             it != std::sregex_iterator(); ++it)
            found.insert((*it)[2]);
        return found;
    };
    for (const char* program : {"karu3", "karu3post", "karu3pal"}) {
        SCOPED_TRACE(program);
        ToolRun de = run_tool({built(program), "--help"}, env_with({{"LANG", "de_DE.UTF-8"}}),
                              karu3_test_home());
        ToolRun en = run_tool({built(program), "--help"}, env_with({{"LANG", "en_US.UTF-8"}}),
                              karu3_test_home());
        EXPECT_NE(de.out, en.out);
        EXPECT_EQ(options(de.out), options(en.out));
        EXPECT_GE(options(de.out).size(), 2u);
    }
}
