// Parts of one piece of work on threads of their own beside the calling one.
#include "shell/parts.h"

#include "platform/dos.h"

namespace {
struct Part {
    void (*work)(void* arg, int part);
    void* arg;
    int part;
};
}  // namespace

static void run_part(void* p)
{
    const Part* part = static_cast<const Part*>(p);
    part->work(part->arg, part->part);
}

void run_in_parts(int parts, void (*work)(void* arg, int part), void* arg)
{
    if (parts > PARTS_MAX) parts = PARTS_MAX;
    Part part[PARTS_MAX];
    TID threads[PARTS_MAX] = {};
    for (int k = 1; k < parts; k++) {
        // Each thread keeps a pointer into this stack array, so the waits below must end before
        // the function returns.
        part[k] = {work, arg, k};
        int tid = _beginthread(run_part, nullptr, 0, &part[k]);
        // 0 marks a part without a thread, which the last loop runs here.
        threads[k] = tid < 0 ? 0 : (TID)tid;
    }
    work(arg, 0);
    for (int k = 1; k < parts; k++) {
        if (threads[k])
            DosWaitThread(&threads[k], DCWW_WAIT);
        else
            work(arg, k);
    }
}

// Ten items in 3 parts give [0,3), [3,6) and [6,10): each end is the next start, and the 64-bit
// product cannot overflow.
void part_range(LONG n, int parts, int part, LONG* from, LONG* to)
{
    *from = (LONG)((int64_t)n * part / parts);
    *to = (LONG)((int64_t)n * (part + 1) / parts);
}
