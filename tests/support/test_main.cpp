// The main of every test binary: each process gets its own runtime, config and state
// directories, so parallel tests never meet, and Qt runs on its offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/env.h"

namespace fs = std::filesystem;

static std::string test_home;

const std::string& karu3_test_home()
{
    return test_home;
}

int main(int argc, char** argv)
{
    char templ[] = "/tmp/karu3-test-XXXXXX";
    if (!mkdtemp(templ)) return 2;
    test_home = templ;
    for (const char* sub : {"runtime", "config", "state"})
        fs::create_directory(test_home + "/" + sub);
    fs::permissions(test_home + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (test_home + "/runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (test_home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (test_home + "/state").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program's own language, whatever the developer's locale; a test that wants English
    // sets it for the process it starts.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(var);
    setenv("LANG", "C.UTF-8", 1);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    if (rc == 0) fs::remove_all(test_home, ec);
    return rc;
}
