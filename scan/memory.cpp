// Memory running out while a tree is built: a reserve, one orderly end, and nothing after it.
#include "scan/scan_private.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <condition_variable>
#include <mutex>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/trace.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

static std::atomic<int> builders{0};  // threads building a tree now
static thread_local int building;     // > 0 on a thread while it builds a tree
static std::atomic<bool> short_of_memory{false};
static std::atomic<bool> ending{false};
static thread_local bool ending_here;
// Given back when memory runs out, so the trace, the hand-over to the window thread and the
// window's own drawing find some. A mapping of its own that is never touched: it costs
// address space, not memory, and returns to the system at once when freed.
static std::atomic<void*> reserve{nullptr};
static const size_t kReserve = 16 << 20;

// Another thread is ending the run; should that never come about, this one ends it.
// Nothing is asked of memory on the way: no thread record, no allocation.
[[noreturn]] static void wait_for_the_end(void)
{
    static std::mutex quiet;
    static std::condition_variable never;
    std::unique_lock<std::mutex> hold(quiet);
    never.wait_for(hold, std::chrono::seconds(10), [] { return false; });
    std::_Exit(1);
}

APIRET out_of_memory(void)
{
    // Failing again on the way out ends the process at once.
    if (ending_here) std::_Exit(1);
    if (ending.exchange(true)) wait_for_the_end();
    ending_here = true;
    short_of_memory = true;
    std::free(reserve.exchange(nullptr));
    std::fprintf(stderr, karu3_text(IDS_ERR_NO_MEMORY), version_text);
    trace("Pfad_Lesen", "lesedir", __LINE__, "Speichermangel bei DIR lesen");
    DosExit(EXIT_PROCESS, 1);
    return ERROR_NOT_ENOUGH_MEMORY;
}

bool memory_gone(void)
{
    return short_of_memory.load(std::memory_order_relaxed);
}

// A builder's failed allocation (a name list, a stack of the walk) ends the run like a failed
// child block, instead of an uncaught bad_alloc. Any other thread's failure during a scan is
// the scan's doing too: that thread gets the reserve and goes on while the scan ends the run.
static void new_handler(void)
{
    if (building > 0) out_of_memory();
    if (builders.load() > 0) {
        if (void* r = reserve.exchange(nullptr)) {
            short_of_memory = true;
            std::free(r);
            return;
        }
        if (short_of_memory) wait_for_the_end();
    }
    throw std::bad_alloc();
}

TreeBuilding::TreeBuilding()
{
    if (!reserve.load()) {
        void* none = nullptr;
        void* r = std::malloc(kReserve);
        if (!reserve.compare_exchange_strong(none, r)) std::free(r);
    }
    std::set_new_handler(new_handler);
    ++building;
    ++builders;
}

TreeBuilding::~TreeBuilding()
{
    --builders;
    --building;
}
