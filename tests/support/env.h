// What every test process shares: its private home for runtime, config and state files.
#pragma once

#include <string>

// The directory under which this test process keeps its runtime/, config/ and state/.
const std::string& karu3_test_home();
