// The program reaches Qt, SQLite and the system only through the platform layer, the
// platform never reaches back into the program, and the program's rooms include one way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static const fs::path source_dir = KARU3_SOURCE_DIR;

// The rooms of the program, bottom first, and the rooms each may include besides its own.
// The resources (texts by id) stand on the platform alone, so every room may ask them.
// shell/ holds two: the ground files everything uses, and main with the threads on top.
struct Room {
    const char* name;
    const char* files;    // paths from the top of the tree
    const char* imports;  // the rooms below it that it may include
};
static const Room rooms[] = {
    {"ground", R"(shell/(globals|gnuopts|names|parts|semaphor|trace)\.(h|cpp))", "platform"},
    {"resources", R"(resources/[^/]*)", "platform"},
    {"scan", R"(scan/[^/]*)", "platform ground resources"},
    {"chart", R"(chart/[^/]*)", "platform ground resources scan"},
    {"settings", R"(settings/[^/]*)", "platform ground resources scan chart"},
    {"window", R"(window/[^/]*)", "platform ground resources scan chart settings"},
    {"main", R"(shell/(karu3|longopts|startup|threads)\.(h|cpp))",
     "platform ground resources scan chart settings window"},
};

// The room a path lies in: "platform", one of `rooms`, or "" for none.
static std::string room_of(const std::string& path)
{
    if (path.starts_with("platform/")) return "platform";
    for (const Room& r : rooms)
        if (std::regex_match(path, std::regex(r.files))) return r.name;
    return "";
}

// Whether `file` (a program file) may include the program or platform header `header`.
static bool may_include(const std::string& file, const std::string& header)
{
    std::string from = room_of(file), to = room_of(header);
    if (from.empty() || to.empty()) return false;
    // A folder's private header (scan/scan_private.h) serves that folder alone.
    if (header.ends_with("_private.h"))
        return fs::path(file).parent_path() == fs::path(header).parent_path();
    if (from == to) return true;
    for (const Room& r : rooms) {
        if (from != r.name) continue;
        std::istringstream imports(r.imports);
        for (std::string room; imports >> room;)
            if (room == to) return true;
    }
    return false;
}

struct Include {
    fs::path file;
    int line;
    std::string header;
    bool quoted;  // "header" rather than <header>
};

static std::vector<Include> includes_under(const char* dir)
{
    static const std::regex include_re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(source_dir / dir)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (std::regex_search(text, m, include_re))
                found.push_back({entry.path(), line, m[2], m[1] == "\""});
        }
    }
    return found;
}

static bool is_system_header(const std::string& h)
{
    // Files, directories and threads too: where things live on Linux and how threads start is
    // the platform's to say (std::filesystem, std::thread).
    static const std::regex forbidden(
        R"(^(Q[A-Za-z]*(/.*)?|sqlite3\.h|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|poll\.h|signal\.h|spawn\.h|pwd\.h|sys/.*|linux/.*|X11/.*|rapidjson/.*|zstd\.h|filesystem|thread)$)");
    return std::regex_match(h, forbidden);
}

TEST(IncludeRule, ProgramIncludesNoQtSqlitePosixFilesystemOrThreadHeader)
{
    for (const char* dir : {"shell", "scan", "chart", "window", "settings", "resources"}) {
        if (!fs::exists(source_dir / dir)) continue;
        for (const auto& inc : includes_under(dir))
            EXPECT_FALSE(is_system_header(inc.header))
                << inc.file << ":" << inc.line << " includes " << inc.header;
    }
}

TEST(IncludeRule, PlatformIncludesNoProgramHeader)
{
    static const std::regex program(R"(^(shell|scan|chart|window|settings|resources)/.*)");
    for (const auto& inc : includes_under("platform"))
        EXPECT_FALSE(std::regex_match(inc.header, program))
            << inc.file << ":" << inc.line << " includes " << inc.header;
}

TEST(IncludeRule, TheRuleItselfCatchesForbiddenHeaders)
{
    for (const char* h : {"QWidget", "QtGui/QImage", "sqlite3.h", "unistd.h", "sys/stat.h",
                          "fcntl.h", "filesystem", "thread"})
        EXPECT_TRUE(is_system_header(h)) << h;
    for (const char* h : {"cstdio", "string", "platform/dos.h", "shell/globals.h", "atomic",
                          "mutex", "condition_variable", "fstream", "shell/threads.h"})
        EXPECT_FALSE(is_system_header(h)) << h;
}

TEST(IncludeRule, EachProgramRoomIncludesOnlyItselfAndTheRoomsItDeclares)
{
    static const std::regex tree_header(
        R"(^(shell|scan|chart|window|settings|resources|platform)/.*)");
    for (const char* dir : {"shell", "scan", "chart", "window", "settings", "resources"}) {
        for (const auto& inc : includes_under(dir)) {
            std::string file = fs::relative(inc.file, source_dir).generic_string();
            EXPECT_NE(room_of(file), "") << file << " lies in no room of the table";
            if (!inc.quoted || !std::regex_match(inc.header, tree_header)) continue;
            EXPECT_TRUE(may_include(file, inc.header))
                << file << ":" << inc.line << " (" << room_of(file) << ") includes " << inc.header
                << " (" << room_of(inc.header) << ")";
        }
    }
}

TEST(IncludeRule, TheRoomTableCatchesIncludesThatGoTheWrongWay)
{
    struct Case {
        const char* file;
        const char* header;
        bool allowed;
    } cases[] = {
        {"chart/chart.cpp", "chart/zeichnen.h", true},
        {"chart/widths.cpp", "shell/names.h", true},
        {"chart/zeichnen.h", "scan/scan.h", true},
        {"settings/listbox.cpp", "chart/zeichnen.h", true},
        {"window/winhelp.cpp", "settings/drives.h", true},
        {"shell/karu3.cpp", "window/winproc.h", true},
        {"shell/threads.cpp", "scan/scan.h", true},
        {"resources/dialogs.cpp", "platform/win.h", true},
        {"scan/lesedir.cpp", "scan/scan_private.h", true},
        {"settings/listbox.cpp", "window/winhelp.h", false},
        {"window/report.cpp", "scan/scan_private.h", false},
        {"settings/drivedlg.cpp", "shell/startup.h", false},
        {"window/winproc.cpp", "shell/threads.h", false},
        {"scan/scanner.cpp", "chart/zeichnen.h", false},
        {"chart/chart.cpp", "settings/profile.h", false},
        {"shell/names.cpp", "scan/scan.h", false},
        {"shell/trace.cpp", "resources/resources.h", false},
        {"resources/menus.cpp", "shell/globals.h", false},
        {"shell/unlisted.cpp", "shell/globals.h", false},  // a file the table does not place
        {"window/report.cpp", "tools/unlisted.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(may_include(c.file, c.header), c.allowed) << c.file << " -> " << c.header;
}
