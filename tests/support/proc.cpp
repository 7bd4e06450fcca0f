// What /proc says of a process.
#include "tests/support/proc.h"

#include <fstream>
#include <string>

rlim_t data_size(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmData:") {
            // The line counts in kB: "VmData: 132 kB" gives 135168. A process that is gone has no
            // file and gives 0.
            unsigned long kb = 0;
            status >> kb;
            return (rlim_t)kb * 1024;
        }
    return 0;
}
