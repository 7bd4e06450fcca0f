// What every test process shares: its private home for runtime, config and state files.
#pragma once

#include <string>

// The directory under which this test process keeps its runtime/, config/ and state/.
const std::string& karu3_test_home();

// How many times slower than a plain build this build runs its tests: time limits of tests
// are multiplied by it.
#if defined(__SANITIZE_THREAD__)
constexpr double karu3_test_slowdown = 5;
#elif defined(__SANITIZE_ADDRESS__)
constexpr double karu3_test_slowdown = 3;
#else
constexpr double karu3_test_slowdown = 1;
#endif
