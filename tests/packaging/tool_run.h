// Runs a program of the build or of the system with its own arguments, environment and working
// directory, and keeps what it wrote; plus the files the installed tree and the package hold.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ToolRun {
    int exit_code = -1;  // 128 + signal when killed; -1 when it did not end in time
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs argv[0] (a path, or a name looked up in PATH of env) in dir. env replaces the whole
// environment; stdin is /dev/null.
ToolRun run_tool(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, const std::string& dir,
                 int timeout_ms = 60000);
// Starts argv[0] like run_tool without waiting; its output goes to out_file. The pid, or -1.
int start_tool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& dir, const std::string& out_file);
// Ends a started tool and its children (SIGKILL to its process group) and reaps it.
void stop_tool(int pid);

// Whether the program at that path is there to run.
bool have_tool(const char* path);
// Starts an X server (Xvfb) on a free display; its pid and the display (":N"), or -1 when it
// did not start.
int start_xvfb(std::string* display);
// Ends a started X server as it would end on its own, its lock file and socket gone.
void stop_xvfb(int pid);

// The test's own environment, with the changes (an empty value removes the variable).
std::map<std::string, std::string> env_with(const std::map<std::string, std::string>& changes);

// Every regular file and symlink below root, as paths relative to it, sorted.
std::vector<std::string> files_below(const std::string& root);
// The files an installation holds below its prefix, sorted.
std::vector<std::string> installed_files(void);
// The value of a key of a desktop entry's [Desktop Entry] group; "" when missing.
std::string desktop_key(const std::string& file, const std::string& key);
// Width and height from a PNG file's header; false when it is no PNG.
bool png_size(const std::string& file, unsigned* width, unsigned* height);
