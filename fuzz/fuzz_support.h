// What every fuzz target shares: a private scratch home, files written whole, a check that
// ends the run as a crash so libFuzzer keeps the input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The property must hold for every input; else the input is a finding.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// A directory of this process's own with runtime/, config/ and state/ below it; the XDG
// variables point there, so a target never touches the user's files.
const std::string& fuzz_home();
// Writes the whole text to path (created 0600, truncated).
void fuzz_write_file(const std::string& path, const std::string& text);
// The whole content of a file ("" when it is missing).
std::string fuzz_read_file(const std::string& path);
// True when no byte of s is below 0x20 or 0x7F.
bool fuzz_no_control_bytes(const std::string& s);
