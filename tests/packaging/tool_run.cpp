// Running tools for the packaging tests, and what an installation must hold.
#include "tests/packaging/tool_run.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/batch_run.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// Starts programs as child processes with an exact environment, working directory and output
// files, and gathers what an installed tree should hold for comparison. Both ways of running go
// through spawn: run_tool waits for the end and reads the two output files back, while start_tool
// returns at once and leaves the child to stop_tool or stop_xvfb. Each child leads its own process
// group, which is what lets a kill reach its descendants too. The remaining functions read files
// and directories and start nothing.
extern char** environ;

// Searches the PATH of the child's environment, not the test's own. With "/usr/bin:/bin" the colon
// is at 8, so the second entry starts at 9 and ends at 13, the size; start then becomes 14 and the
// loop ends. A name not found comes back unchanged, and execve then decides.
static std::string path_lookup(const std::string& name,
                               const std::map<std::string, std::string>& env)
{
    if (name.find('/') != std::string::npos) return name;
    auto it = env.find("PATH");
    std::string path = it != env.end() ? it->second : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string candidate = path.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return name;
}

static pid_t spawn(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const std::string& dir,
                   const std::string& out_file, const std::string& err_file)
{
    std::string program = path_lookup(argv.at(0), env);
    // These strings own the text envp points into, so the list must be complete before pointers
    // are taken: growing it could move them.
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env)
        env_text.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Everything that allocates is done before the fork, so the child makes only plain system
    // calls until execve.
    pid_t pid = fork();
    if (pid != 0) return pid;
    // A group of its own, numbered like the child's pid, is what kill(-pid) addresses.
    setpgid(0, 0);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 means the set-up failed, 127 below that execve did. _exit skips the exit handlers and
    // buffers inherited from the test.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(program.c_str(), args.data(), envp.data());
    _exit(127);
}

// A new number for each run keeps a later tool from overwriting an earlier one's output: run1,
// run2 and so on.
static std::string next_base(void)
{
    static int serial = 0;
    return karu3_test_home() + "/run" + std::to_string(++serial);
}

ToolRun run_tool(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, const std::string& dir,
                 int timeout_ms)
{
    std::string base = next_base();
    std::string out_file = base + ".out", err_file = base + ".err";
    ToolRun r;
    pid_t pid = spawn(argv, env, dir, out_file, err_file);
    if (pid < 0) return r;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    // Zero means the child still runs. Output goes to files, not pipes, so a talkative tool cannot
    // block while nobody reads.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            // The whole group goes, then the child is reaped. exit_code keeps its initial value,
            // and the note in err tells of the timeout.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.out = read_file(out_file);
            r.err = read_file(err_file) + "\n(ended after " + std::to_string(timeout_ms) + " ms)";
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // As a shell reports it: exit 2 stays 2, an end by signal 9 becomes 137.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

// The caller owns the process and must stop it. Standard error goes beside out_file, with ".err"
// added.
int start_tool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& dir, const std::string& out_file)
{
    return spawn(argv, env, dir, out_file, out_file + ".err");
}

void stop_tool(int pid)
{
    if (pid <= 0) return;
    kill(-pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
}

void stop_xvfb(int pid)
{
    if (pid <= 0) return;
    // Ended by a signal it handles, it takes its lock file and socket with it: killed, it
    // leaves them to the next server, which may take them for its own while another test's
    // server still starts on that display.
    kill(pid, SIGTERM);
    // Up to 200 waits of 10 ms, about two seconds, before the group is killed.
    for (int i = 0; i < 200; ++i) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop_tool(pid);
}

bool have_tool(const char* path)
{
    return access(path, X_OK) == 0;
}

int start_xvfb(std::string* display)
{
    // Xvfb picks a free display and tells its number.
    std::string display_file = karu3_test_home() + "/display";
    // exec puts the server in the shell's place, so the pid returned is Xvfb's own and SIGTERM
    // reaches it directly.
    int xvfb = start_tool(
        {"/bin/sh", "-c", "exec /usr/bin/Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp"},
        env_with({}), karu3_test_home(), display_file);
    display->clear();
    for (int i = 0; xvfb > 0 && i < 500 && display->empty(); ++i) {
        std::string text = read_file(display_file);
        // The newline shows that the number is complete: "99\n" becomes ":99", while a
        // half-written "9" is read again.
        if (!text.empty() && text.back() == '\n')
            *display = std::string(":").append(text, 0, text.size() - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (display->empty()) {
        stop_tool(xvfb);
        return -1;
    }
    return xvfb;
}

// The test's own environment with changes laid over it. An empty value removes the variable, so it
// cannot be used to set one to empty.
std::map<std::string, std::string> env_with(const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, (size_t)(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : changes) {
        if (v.empty())
            env.erase(k);
        else
            env[k] = v;
    }
    return env;
}

// Paths relative to root, sorted because directory order is unspecified. Directories themselves
// are left out, symbolic links are listed but not followed, and a missing root gives an empty
// list.
std::vector<std::string> files_below(const std::string& root)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file() || it->is_symlink())
            files.push_back(fs::relative(it->path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Must match what the install step puts down, in the same sorted form as files_below: 10 fixed
// files, 7 icons and 6 manual pages, 23 in all.
std::vector<std::string> installed_files(void)
{
    std::vector<std::string> files = {
        "bin/karu3",
        "bin/karu3pal",
        "bin/karu3post",
        "share/applications/karu3.desktop",
        "share/applications/karu3pal.desktop",
        "share/doc/karu3/README.md",
        "share/doc/karu3/changelog.gz",
        "share/doc/karu3/copyright",
        "share/icons/hicolor/scalable/apps/karu3.svg",
        "share/metainfo/org.karu3.karu3.metainfo.xml",
    };
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/karu3.png");
    for (const char* page : {"karu3", "karu3post", "karu3pal"}) {
        files.push_back(std::string("share/man/man1/") + page + ".1.gz");
        files.push_back(std::string("share/man/de/man1/") + page + ".1.gz");
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string desktop_key(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    bool group = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            group = line == "[Desktop Entry]";
            continue;
        }
        // Comparing the "=" as well keeps "Name" from matching "Name[de]=". Keys of other groups
        // are passed over.
        if (group && line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return "";
}

bool png_size(const std::string& file, unsigned* width, unsigned* height)
{
    std::string png = read_file(file);
    // 24 bytes reach just past the height: 8 of signature, 4 of length, 4 of chunk type, then 4
    // each for width and height. On false the outputs stay untouched.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    // Big-endian, so 00 00 01 00 is 256. The step through unsigned char stops bytes from 0x80 up
    // being sign-extended.
    auto be32 = [&](size_t at) {
        return ((unsigned)(unsigned char)png[at] << 24) |
               ((unsigned)(unsigned char)png[at + 1] << 16) |
               ((unsigned)(unsigned char)png[at + 2] << 8) | (unsigned)(unsigned char)png[at + 3];
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}
