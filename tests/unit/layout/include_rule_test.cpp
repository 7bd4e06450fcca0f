// The program reaches Qt, SQLite and the system only through the platform layer, and the
// platform never reaches back into the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static const fs::path source_dir = KARU3_SOURCE_DIR;

struct Include {
    fs::path file;
    int line;
    std::string header;
};

static std::vector<Include> includes_under(const char* dir)
{
    static const std::regex include_re(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(source_dir / dir)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (std::regex_search(text, m, include_re)) found.push_back({entry.path(), line, m[1]});
        }
    }
    return found;
}

static bool is_system_header(const std::string& h)
{
    static const std::regex forbidden(
        R"(^(Q[A-Za-z]*(/.*)?|sqlite3\.h|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|poll\.h|signal\.h|spawn\.h|pwd\.h|sys/.*|linux/.*|X11/.*)$)");
    return std::regex_match(h, forbidden);
}

TEST(IncludeRule, ProgramIncludesNoQtSqliteOrPosixHeader)
{
    for (const char* dir : {"shell", "scan", "chart", "window", "settings", "resources"}) {
        if (!fs::exists(source_dir / dir)) continue;
        for (const auto& inc : includes_under(dir))
            EXPECT_FALSE(is_system_header(inc.header)) << inc.file << ":" << inc.line << " includes " << inc.header;
    }
}

TEST(IncludeRule, PlatformIncludesNoProgramHeader)
{
    static const std::regex program(R"(^(shell|scan|chart|window|settings|resources)/.*)");
    for (const auto& inc : includes_under("platform"))
        EXPECT_FALSE(std::regex_match(inc.header, program)) << inc.file << ":" << inc.line << " includes " << inc.header;
}

TEST(IncludeRule, TheRuleItselfCatchesForbiddenHeaders)
{
    for (const char* h : {"QWidget", "QtGui/QImage", "sqlite3.h", "unistd.h", "sys/stat.h", "fcntl.h"})
        EXPECT_TRUE(is_system_header(h)) << h;
    for (const char* h : {"cstdio", "string", "platform/dos.h", "shell/globals.h", "atomic"})
        EXPECT_FALSE(is_system_header(h)) << h;
}
