// Runs the real karu3 binary as a child: its own environment, working directory and profile.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/files.h"
#include "tests/support/launch.h"

// A small drive: files of known sizes in a few directories.
struct BatchFixture {
    std::string root;   // the drive's directory (T:)
    std::string work;   // working directory of the runs (the report lands here)
    std::string ini;    // the profile given with -I
    std::string state;  // XDG_STATE_HOME of the runs (the log is in karu3/KARU3.LOG)
};
// Builds the fixture under dir: T:\ holds "top.bin" and the directories big (with inner),
// small and empty.
BatchFixture make_batch_fixture(const std::string& dir);
// What the report of `drive_dir` shown as `shown` must be: the header with the totals, the
// entries biggest first, the empty line; every figure taken from the file system.
std::string expected_report(const std::string& dir, const std::string& shown);

using RunResult = Outcome;
// The environment of a run: the test's own, without a display, Qt on no particular
// platform, KARU3_DRIVES naming the fixture's drive T, the fixture's state directory.
std::map<std::string, std::string> batch_env(const BatchFixture& f);
// Runs build/karu3 with the arguments in f.work and waits at most timeout_ms.
RunResult run_karu3(const BatchFixture& f, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, int timeout_ms = 20000);
// Starts build/karu3 without waiting; its stderr goes to err_file.
pid_t spawn_karu3(const BatchFixture& f, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::string& err_file);
// The lines of a text without their '\n', in order; and the same as a multiset, for texts
// whose lines may come in any order.
std::vector<std::string> lines_of(const std::string& text);
std::multiset<std::string> unordered_lines(const std::string& text);

// Writes a raw value into the profile file (made when missing).
void put_profile(const std::string& ini, const char* app, const char* key, const void* data,
                 uint32_t cb);
// Reads a raw value from the profile file; false when it is not there.
bool get_profile(const std::string& ini, const char* app, const char* key, std::string* value);

// Whether the regular expressions match one after the other in text (other text may stand
// between them); *missing receives the first that did not.
bool matches_in_order(const std::string& text, const std::vector<std::string>& patterns,
                      std::string* missing);
