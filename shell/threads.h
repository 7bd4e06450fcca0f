// Starting the three worker threads.
#pragma once

#include "shell/globals.h"

// Starts torte, messen and pfad_gefunden in this order with `args` and stores their ids in
// it. Returns 0 when all three run, else 1 (the threads already started keep running).
int init_thread(ThreadArgs* args);
