// What the tests of exports and imports share: a fixture with hard links, a sparse file and
// an empty directory; other tools run through the shell; the program fed on standard input.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/batch_run.h"

// The batch fixture, and in T:\big a second name of a.bin, and T:\sparse: 64 MiB that hold
// no block.
BatchFixture make_transfer_fixture(const std::string& dir);
// The exit code of a shell command (its output goes to /dev/null).
int command_status(const std::string& command);
// The standard output of a shell command.
std::string command_output(const std::string& command);
// Directories at and below dir.
uint64_t count_directories(const std::string& dir);
// Runs build/karu3 in f.work with standard input from `input` (none when empty); *out gets
// its standard output. Returns the exit code (-1 when it did not end within 20 s).
int run_karu3_piped(const BatchFixture& f, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& input,
                    std::string* out);
