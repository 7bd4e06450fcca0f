// What the tests of exports and imports share.
#include "tests/program/transfer_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Builds a tree whose sizes are easy to count wrongly, and runs shell tools and the program on it.
// The hard link gives one inode two names; the sparse file is 67108864 bytes long with nothing
// written to it.
BatchFixture make_transfer_fixture(const std::string& dir)
{
    BatchFixture f = make_batch_fixture(dir);
    fs::create_hard_link(f.root + "/big/a.bin", f.root + "/big/a.link");
    std::ofstream(f.root + "/sparse").close();
    fs::resize_file(f.root + "/sparse", 64ull << 20);
    return f;
}

int command_status(const std::string& command)
{
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    // system() returns a wait status, not the exit code; a shell ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string command_output(const std::string& command)
{
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

uint64_t count_directories(const std::string& dir)
{
    // Starts at 1 for dir itself, which the iterator does not yield.
    uint64_t n = 1;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_directory() && !e.is_symlink()) ++n;
    return n;
}

int run_karu3_piped(const BatchFixture& f, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& input,
                    std::string* out)
{
    Launch l;
    l.args = args;
    l.env = env;
    l.cwd = f.work;
    l.input = input;
    l.output = f.work + "/../stdout.txt";
    // Tests read this stderr file, beside f.work, for messages after the run.
    int rc = run(l, 20000, f.work + "/../stderr.txt").exit_code;
    *out = read_file(l.output);
    return rc;
}
