// What /proc says of a process.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

// The data size of a process now, in bytes (VmData), 0 when unknown.
rlim_t data_size(pid_t pid);
