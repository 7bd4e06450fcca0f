// Runs the real karu3 binary on the drive it builds, and reads its profile.
#include "tests/support/batch_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/prf.h"

namespace fs = std::filesystem;

// Builds a small drive of known files, runs karu3 on it as a child process and works out from the
// file system the report that run must produce. make_batch_fixture lays out the directories, and
// its paths then feed batch_env, the two launchers and the profile helpers. expected_report adds
// up the sizes through figures_of and formats them with line, while the text helpers cut up or
// search what a run printed. The fixture must exist before a run, as the launchers use its work
// directory as the child's current one.
extern char** environ;

static void write_bytes(const std::string& path, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    std::string block(size, 'k');
    out.write(block.data(), (std::streamsize)block.size());
}

BatchFixture make_batch_fixture(const std::string& dir)
{
    BatchFixture f;
    f.root = dir + "/drive";
    f.work = dir + "/work";
    f.ini = dir + "/profile.ini";
    f.state = dir + "/state";
    for (const char* d : {"/drive/big/inner", "/drive/small", "/drive/empty", "/work", "/state"})
        fs::create_directories(dir + d);
    // Sizes far apart, so no two entries tie on their allocated bytes.
    write_bytes(f.root + "/top.bin", 20000);
    // The tree under big tells own figures from tree figures: big itself holds 151000 bytes in 2
    // files, and with inner it holds 211000 bytes in 3.
    write_bytes(f.root + "/big/a.bin", 150000);
    write_bytes(f.root + "/big/b.bin", 1000);
    write_bytes(f.root + "/big/inner/c.bin", 60000);
    write_bytes(f.root + "/small/d.bin", 3000);
    return f;
}

struct Figures {
    uint64_t own_alloc = 0, own_bytes = 0, tree_alloc = 0, tree_bytes = 0;
    uint64_t own_files = 0, tree_files = 0;
};

// Walks depth first. The own_ fields count entries directly in dir, the tree_ fields add the tree
// figures of each subdirectory, and the own part is added once at the end. For the fixture's root
// this gives own_files 1 and tree_files 5, with tree_bytes 20000 + 211000 + 3000 = 234000.
static Figures figures_of(const fs::path& dir)
{
    Figures f;
    for (const auto& e : fs::directory_iterator(dir)) {
        struct stat st;
        // lstat does not follow links, so a symbolic link counts as an entry of its own and can't
        // lead the recursion out of the tree or into a loop. An entry that can't be examined is
        // left out of the figures.
        if (lstat(e.path().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Figures sub = figures_of(e.path());
            f.tree_alloc += sub.tree_alloc;
            f.tree_bytes += sub.tree_bytes;
            f.tree_files += sub.tree_files;
            continue;
        }
        // st_blocks is in units of 512 bytes whatever the block size of the file system, so this
        // is the space really taken, which can differ from st_size.
        f.own_alloc += (uint64_t)st.st_blocks * 512;
        f.own_bytes += (uint64_t)st.st_size;
        f.own_files += 1;
    }
    f.tree_alloc += f.own_alloc;
    f.tree_bytes += f.own_bytes;
    f.tree_files += f.own_files;
    return f;
}

static std::string line(char mark, const std::string& name, uint64_t alloc, uint64_t bytes,
                        uint64_t tree_files, uint64_t own_files)
{
    char buf[256];
    // The name is padded and also cut to 40 characters, so the columns stay aligned and the line
    // fits in buf. Spacing and the "\r\n" ending are part of the compared text.
    std::snprintf(buf, sizeof buf, "%c [%-40.40s]  Alloc %9llu  File %9llu  al %4llu  fi %4llu\r\n",
                  mark, name.c_str(), (unsigned long long)alloc, (unsigned long long)bytes,
                  (unsigned long long)tree_files, (unsigned long long)own_files);
    return buf;
}

std::string expected_report(const std::string& dir, const std::string& shown)
{
    Figures top = figures_of(dir);
    std::string out =
        line('#', shown, top.tree_alloc, top.tree_bytes, top.tree_files, top.own_files);
    struct Row {
        std::string name;
        Figures f;
        uint64_t alloc, bytes;
    };
    // The directory's own row ranks by the files directly in it, while the rows of its
    // subdirectories rank by their whole trees. Otherwise the first row would repeat the header's
    // totals and always sort first; in the fixture big, with 211000 bytes, comes before the root's
    // own 20000.
    std::vector<Row> rows = {{shown, top, top.own_alloc, top.own_bytes}};
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_directory()) continue;
        Figures sub = figures_of(e.path());
        rows.push_back(
            {shown + "\\" + e.path().filename().string(), sub, sub.tree_alloc, sub.tree_bytes});
    }
    // The fixture's entries never tie, so "biggest first" fixes the order.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.alloc > b.alloc; });
    for (const Row& r : rows)
        out += line('*', r.name, r.alloc, r.bytes, r.f.tree_files, r.f.own_files);
    return out + "\r\n";
}

std::map<std::string, std::string> batch_env(const BatchFixture& f)
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // Splits at the first '=' only, so a value may contain further ones. Entries without '='
        // are dropped.
        if (eq) env[std::string(*e, (size_t)(eq - *e))] = eq + 1;
    }
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    env.erase("QT_QPA_PLATFORM");
    // Set after the copy, so these values replace any the test process inherited.
    env["KARU3_DRIVES"] = "T=" + f.root;
    env["XDG_STATE_HOME"] = f.state;
    return env;
}

// A final '\n' adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a", ""
// and "b". A '\r' before the '\n' stays in the line.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::multiset<std::string> unordered_lines(const std::string& text)
{
    std::vector<std::string> lines = lines_of(text);
    return std::multiset<std::string>(lines.begin(), lines.end());
}

void put_profile(const std::string& ini, const char* app, const char* key, const void* data,
                 uint32_t cb)
{
    // Returns silently when the profile can't be opened, so a caller notices a failed write only
    // by reading the value back.
    HINI hini = PrfOpenProfile(0, ini.c_str());
    if (!hini) return;
    PrfWriteProfileData(hini, app, key, data, cb);
    PrfCloseProfile(hini);
}

bool get_profile(const std::string& ini, const char* app, const char* key, std::string* value)
{
    HINI hini = PrfOpenProfile(0, ini.c_str());
    if (!hini) return false;
    // Asks for the size first so that the string can be made large enough, then trims it to the
    // size the second query reports. When the first query fails, *value is left as it was.
    ULONG size = 0;
    bool ok = PrfQueryProfileSize(hini, app, key, &size);
    if (ok) {
        value->assign(size, 0);
        ok = PrfQueryProfileData(hini, app, key, value->data(), &size);
        value->resize(size);
    }
    PrfCloseProfile(hini);
    return ok;
}

bool matches_in_order(const std::string& text, const std::vector<std::string>& patterns,
                      std::string* missing)
{
    std::string rest = text;
    for (const std::string& p : patterns) {
        std::smatch m;
        if (!std::regex_search(rest, m, std::regex(p))) {
            *missing = p;
            return false;
        }
        // Goes on with only the text after the match, so a later pattern can't match earlier text,
        // and '^' in it matches right where the last match ended.
        rest = m.suffix();
    }
    return true;
}

pid_t spawn_karu3(const BatchFixture& f, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::string& err_file)
{
    Launch l;
    l.args = args;
    l.env = env;
    l.cwd = f.work;
    return launch(l, err_file);
}

RunResult run_karu3(const BatchFixture& f, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, int timeout_ms)
{
    Launch l;
    l.args = args;
    l.env = env;
    l.cwd = f.work;
    // The error output goes next to the work directory and not into it, so it does not mix with
    // the files a run leaves there.
    return run(l, timeout_ms, f.work + "/../stderr.txt");
}
