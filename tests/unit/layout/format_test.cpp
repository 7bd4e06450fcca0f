// Every tracked source file reads as the tree's .clang-format lays it out.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <set>
#include <sstream>
#include <string>

// The output and exit code of a shell command line.
static int run_shell(const std::string& command, std::string* out)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    // Reads until the command closes its output, so pclose does not cut off a command that is
    // still writing.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out->append(buf, n);
    int status = pclose(pipe);
    // A command killed by a signal has no exit code and gives -1, like a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Layout, EveryTrackedSourceIsClangFormatted)
{
    std::string ignored;
    if (run_shell("command -v clang-format", &ignored) != 0)
        GTEST_SKIP() << "clang-format is not installed (./test installs it): layout not checked";
    std::string src = KARU3_SOURCE_DIR;
    std::string files;
    if (run_shell("git -C '" + src + "' ls-files -- '*.cpp' '*.h' 2>/dev/null", &files) != 0)
        GTEST_SKIP() << "the sources are no git checkout: no list of tracked files to check";
    ASSERT_FALSE(files.empty());

    std::string report;
    int code = run_shell("cd '" + src +
                             "' && git ls-files -z -- '*.cpp' '*.h' | "
                             "xargs -0 clang-format --dry-run -Werror 2>&1",
                         &report);
    // One name per file that differs, from clang-format's "file:line:col: error: ..." lines.
    std::set<std::string> unformatted;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (line.find(": error: code should be clang-formatted") != std::string::npos)
            unformatted.insert(line.substr(0, line.find(':')));
    std::string names;
    for (const std::string& name : unformatted)
        names += "\n  " + name;
    EXPECT_EQ(code, 0) << "clang-format -i these files:" << names << "\n" << report.substr(0, 2000);
    EXPECT_TRUE(unformatted.empty()) << names;
}
