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
    uint64_t n = 1;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_directory() && !e.is_symlink()) ++n;
    return n;
}

void write_text(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

int run_karu3_piped(const BatchFixture& f, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& input,
                    std::string* out)
{
    std::string program = std::string(KARU3_BUILD_DIR) + "/karu3";
    std::vector<std::string> env_text = env_texts(env);
    std::string out_file = f.work + "/../stdout.txt";
    std::string err_file = f.work + "/../stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(f.work.c_str()) != 0) _exit(126);
        int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        int o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0) _exit(126);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        exec_program(program, args, std::move(env_text));
    }
    int rc = wait_child(pid, 20000);
    if (rc == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    *out = slurp(out_file);
    return rc;
}
