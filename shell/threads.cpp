// The worker threads: started once at start-up (the close handling in window/ stops them).
#include "shell/threads.h"

#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "scan/scan.h"
#include "shell/trace.h"

// The id is stored only after _beginthread returns, so the new thread may already be running while
// *tid still holds its old value.
static int start(void (*function)(void*), const char* name, unsigned stack, ThreadArgs* args,
                 TID* tid)
{
    int id = _beginthread(function, nullptr, stack, args);
    if (id == -1) {
        tracef("init_thread", "threads", __LINE__, "--- Exit coz '_beginthread(%s)' Error:%u\n",
               name, (unsigned)id);
        return 1;
    }
    *tid = (TID)id;
    return 0;
}

int init_thread(ThreadArgs* args)
{
    // All three threads share args, which must outlive their use of it; a failed start skips the
    // ones after it.
    if (start(torte, "torte", 98192, args, &args->tid_torte)) return 1;
    if (start(messen, "messen", 18192, args, &args->tid_messen)) return 1;
    return start(pfad_gefunden, "pfad_gefunden", 8192, args, &args->tid_pfad_gefunden);
}
