// Helpers of the dos tests: fixture directories, drives, listings, child processes, stderr.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "platform/dos.h"
#include "tests/support/env.h"

// A fresh directory for one test. `open_to_all` makes it and its parent searchable by any
// user, for the tests that run a child as another user.
inline std::string fixture_dir(const std::string& name, bool open_to_all = false)
{
    std::string base = karu3_test_home();
    if (open_to_all) {
        char templ[] = "/tmp/karu3-dos-open-XXXXXX";
        if (!mkdtemp(templ)) abort();
        chmod(templ, 0755);
        base = templ;
    }
    std::string dir = base + "/" + name;
    mkdir(dir.c_str(), 0755);
    return dir;
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) abort();
    close(fd);
}

// Sets KARU3_DRIVES and reads the drive table again.
inline void use_drives(const std::string& value)
{
    setenv("KARU3_DRIVES", value.c_str(), 1);
    ULONG disk, map;
    DosQueryCurrentDisk(&disk, &map);
}

// Every entry of a program-form directory; *rc gets the code that ended the listing.
inline std::vector<FILEFINDBUF3> list_dir(const std::string& dir, APIRET* rc, ULONG attrs = 0x37)
{
    std::vector<FILEFINDBUF3> out;
    FILEFINDBUF3 buf;
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    std::string pattern = dir + "\\*.*";
    APIRET r = DosFindFirst(pattern.c_str(), &h, attrs, &buf, sizeof buf, &count, FIL_STANDARD);
    while (r == NO_ERROR) {
        out.push_back(buf);
        count = 1;
        r = DosFindNext(h, &buf, sizeof buf, &count);
    }
    if (h != HDIR_CREATE) DosFindClose(h);
    if (rc) *rc = r;
    return out;
}

inline std::string name_of(const FILEFINDBUF3& b)
{
    return std::string(b.achName, b.cchName);
}

inline std::map<std::string, FILEFINDBUF3> by_name(const std::vector<FILEFINDBUF3>& v)
{
    std::map<std::string, FILEFINDBUF3> m;
    for (const auto& b : v)
        m[name_of(b)] = b;
    return m;
}

// Runs fn in a forked child; its exit status, or 128 + signal.
inline int run_in_child(const std::function<int()>& fn)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Collects what is written to standard error while it lives.
class CapturedStderr {
  public:
    CapturedStderr()
    {
        path_ = karu3_test_home() + "/stderr-" + std::to_string(counter()++);
        fflush(stderr);
        saved_ = dup(2);
        int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    std::string text()
    {
        fflush(stderr);
        return read_file(path_);
    }
    ~CapturedStderr()
    {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

  private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    std::string path_;
    int saved_;
};
