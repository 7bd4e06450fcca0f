// No name, path or setting reaches a shell: the spooler is started with an argument list, and
// a target name full of shell syntax is just a file name.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/batch_run.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// Each would leave a file named CANARY_<letter> if any shell ever saw it.
static const char* const kShellNames[] = {
    "$(touch CANARY_a)", ";touch CANARY_b;",    "`touch CANARY_c`",     "a|touch CANARY_d",
    "x&&touch CANARY_e", "'\"; touch CANARY_f", "$HOME${IFS}>CANARY_g", "*?[x] <CANARY_h",
};

static std::vector<std::string> canaries_under(const std::string& dir)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind("CANARY_", 0) == 0 &&
            e.path().filename().string().size() == 8)
            found.push_back(e.path().string());
    return found;
}

TEST(NoShell, NamesFullOfShellSyntaxReachTheSpoolerAndTheTargetAsPlainBytes)
{
    std::string home = karu3_test_home() + "/shell";
    BatchFixture f = make_batch_fixture(home);
    // Directories with shell syntax for names, of distinct sizes so the report's order is fixed.
    int i = 0;
    for (const char* name : kShellNames) {
        fs::create_directory(f.root + "/" + name);
        write_text(f.root + "/" + name + "/f", std::string((size_t)(++i) * 5000, 'x'));
    }
    std::string block = expected_report(f.root, "T:");
    for (const char* name : kShellNames)
        ASSERT_NE(block.find(name), std::string::npos) << name;

    // A spooler that keeps its arguments, one per line, and what it is given to print.
    std::string bin = home + "/bin", record = home + "/lp";
    fs::create_directory(bin);
    write_text(bin + "/lp",
               "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >\"$LP_RECORD.argv\"\n"
               "cat >\"$LP_RECORD.stdin\"\n");
    fs::permissions(bin + "/lp", fs::perms::owner_all);

    // The profile's own path is shell syntax too.
    std::string ini = home + "/p $(touch CANARY_i) `touch CANARY_j`;.ini";
    struct Case {
        const char* what;
        std::string target;
        bool spooled;
    } cases[] = {
        {"the spooler", "PRN", true},
        {"a spooler by its port name", "LPT2", true},
        {"a target named with shell syntax", "o;touch CANARY_k $(touch CANARY_l)|cat >CANARY_m &",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(record + ".argv");
        fs::remove(record + ".stdin");
        char target[64] = {};  // the field's size: a longer value would count as missing
        ASSERT_LT(c.target.size(), sizeof target);
        snprintf(target, sizeof target, "%s", c.target.c_str());
        put_profile(ini, "Global", "DruckerName", target, sizeof target);
        Launch l;
        l.env = batch_env(f);
        l.env["PATH"] = bin + ":/usr/bin:/bin";
        l.env["LP_RECORD"] = record;
        l.cwd = f.work;
        l.args = {"-E", "T:", "-I" + ini};
        Outcome o = run(l);
        ASSERT_EQ(o.exit_code, 0) << o.err;
        if (c.spooled) {
            // lp and nothing else: no name, path or setting among its arguments.
            std::vector<std::string> argv = lines_of(read_file(record + ".argv"));
            ASSERT_EQ(argv.size(), 1u) << read_file(record + ".argv");
            EXPECT_EQ(fs::path(argv[0]).filename(), "lp");
            EXPECT_EQ(read_file(record + ".stdin"), block);
        } else {
            EXPECT_FALSE(fs::exists(record + ".argv")) << "the spooler was started";
            EXPECT_EQ(read_file(f.work + "/" + c.target), block);
        }
        EXPECT_EQ(canaries_under(home), std::vector<std::string>{}) << "a shell ran a name";
    }
}
