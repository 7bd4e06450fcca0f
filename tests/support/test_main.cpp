// The main of every test binary: each process gets its own runtime, config and state
// directories, so parallel tests never meet, and Qt runs on its offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/env.h"

namespace fs = std::filesystem;

static std::string test_home;

// Some fixtures hold many thousand directories, whose removal on a loaded machine takes longer
// than the test: a process of its own removes the home, so the test's time is the test's own.
// The grandchild holds none of our descriptors, so whoever reads our output is not kept.
static void remove_in_background(const std::string& dir)
{
    const char* name = dir.c_str();
    pid_t child = fork();
    if (child == 0) {
        pid_t remover = fork();
        if (remover != 0) _exit(remover > 0 ? 0 : 1);
        setsid();
        int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; fd++)
            dup2(null, fd);
        close_range(3, ~0u, 0);
        execl("/bin/rm", "rm", "-rf", "--", name, (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0)
        return;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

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
    // sets it for the process it starts. KARU3_TEST_LANG runs a suite in another, to take the
    // English pictures of the dialogs.
    const char* lang = getenv("KARU3_TEST_LANG");
    std::string chosen = lang && *lang ? lang : "C.UTF-8";
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(var);
    setenv("LANG", chosen.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (rc == 0) remove_in_background(test_home);
    return rc;
}
