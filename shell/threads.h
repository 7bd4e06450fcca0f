// Starting and stopping the three worker threads.
#pragma once

#include "shell/globals.h"

// Starts torte, messen and pfad_gefunden in this order with `args` and stores their ids in
// it. Returns 0 when all three run, else 1 (the threads already started keep running).
int init_thread(ThreadArgs* args);

// Asks torte, messen and pfad_gefunden (ids in thread_args) to stop, in this order, and
// gives a running scan a few hundred milliseconds to notice, never longer. Takes no lock,
// so the shutdown that follows can never wait for a stopped thread.
void stop_threads(void);
