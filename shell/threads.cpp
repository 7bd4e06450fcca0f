// The worker threads: started once at start-up, stopped by the close handling.
#include "shell/threads.h"

#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "scan/scan.h"
#include "shell/trace.h"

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
    if (start(torte, "torte", 98192, args, &args->tid_torte)) return 1;
    if (start(messen, "messen", 18192, args, &args->tid_messen)) return 1;
    return start(pfad_gefunden, "pfad_gefunden", 8192, args, &args->tid_pfad_gefunden);
}

void stop_threads(void)
{
    DosKillThread(thread_args.tid_torte);
    DosKillThread(thread_args.tid_messen);
    DosKillThread(thread_args.tid_pfad_gefunden);
    // A scan sees the stop at its next directory entry; one stuck in the kernel is left behind.
    for (int waited = 0; messen_scanning && waited < 300; waited += 10)
        DosSleep(10);
}
