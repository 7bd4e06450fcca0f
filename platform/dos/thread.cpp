// Threads: start, cooperative stop and the stop flag that every wait and search looks at.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <unordered_map>

#include "platform/dos/dos_private.h"

// Thrown by DosExit(EXIT_THREAD) and caught where the thread started.
struct DosThreadExit {};

static std::mutex registry_m;
// Never destroyed: detached threads end after main has returned.
static auto& registry = *new std::unordered_map<TID, std::shared_ptr<DosThread>>;
static std::atomic<TID> next_tid{2};  // 1 is the first thread

// The calling thread's record. A key's destructor takes it out of the registry when the
// thread ends: a thread_local object with a destructor would need memory at the thread's
// first call, which may come when there is none.
static thread_local DosThread* self;

// DosWaitThread waits here for a record to leave the registry.
static auto& thread_gone = *new std::condition_variable;

static void thread_ended(void* t)
{
    self = nullptr;
    {
        std::lock_guard lk(registry_m);
        registry.erase(((DosThread*)t)->tid);
    }
    thread_gone.notify_all();
}

// Made at its first use, so a thread record made during static initialisation finds it.
static pthread_key_t ending_key(void)
{
    static pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, thread_ended);
        return k;
    }();
    return key;
}

static void register_thread(const std::shared_ptr<DosThread>& t)
{
    std::lock_guard lk(registry_m);
    registry[t->tid] = t;
}

// Called on the thread itself; the registry keeps the record alive until the thread ends.
static void hold(DosThread* t)
{
    self = t;
    pthread_setspecific(ending_key(), t);
}

DosThread& dos_thread_self()
{
    if (!self) {
        auto t = std::make_shared<DosThread>();
        t->tid = (syscall(SYS_gettid) == getpid()) ? 1 : next_tid++;
        register_thread(t);
        hold(t.get());
    }
    return *self;
}

bool dos_thread_stopped()
{
    return dos_thread_self().stop.load();
}

DosWaitScope::DosWaitScope(std::mutex* m, std::condition_variable* cv) : self_(dos_thread_self())
{
    std::lock_guard lk(self_.m);
    self_.wait_m = m;
    self_.wait_cv = cv;
}

DosWaitScope::~DosWaitScope()
{
    std::lock_guard lk(self_.m);
    self_.wait_m = nullptr;
    self_.wait_cv = nullptr;
}

// _beginthread: a detached std::thread with the default stack; its id, or -1.
int _beginthread(void (*start)(void*), void* /*stack*/, unsigned /*stack_size*/, void* arg)
{
    if (!start) return -1;
    auto t = std::make_shared<DosThread>();
    t->tid = next_tid++;
    t->ours = true;
    register_thread(t);
    try {
        std::thread([t, start, arg] {
            hold(t.get());
            try {
                start(arg);
            } catch (const DosThreadExit&) {
            }
        }).detach();
    } catch (...) {
        std::lock_guard lk(registry_m);
        registry.erase(t->tid);
        return -1;
    }
    return (int)t->tid;
}

std::shared_ptr<DosThread> dos_thread_find(TID tid)
{
    std::lock_guard lk(registry_m);
    auto it = registry.find(tid);
    return it == registry.end() ? nullptr : it->second;
}

// DosKillThread: sets the thread's stop flag and wakes the wait it is in.
APIRET DosKillThread(TID tid)
{
    std::shared_ptr<DosThread> t = dos_thread_find(tid);
    if (!t) return ERROR_INVALID_THREADID;
    t->stop.store(true);
    std::lock_guard lk(t->m);
    if (t->wait_m) {
        std::lock_guard wl(*t->wait_m);
        t->wait_cv->notify_all();
    }
    {
        std::lock_guard sl(t->sleep_m);
        t->sleep_cv.notify_all();
    }
    return NO_ERROR;
}

// DosQueryThreadStop: TRUE once DosKillThread has asked this thread to end.
BOOL DosQueryThreadStop(void)
{
    return dos_thread_stopped() ? TRUE : FALSE;
}

// DosWaitThread: the record goes with the thread's last code, its buffers with it.
APIRET DosWaitThread(TID* ptid, ULONG option)
{
    if (!ptid || (option != DCWW_WAIT && option != DCWW_NOWAIT)) return ERROR_INVALID_PARAMETER;
    TID tid = *ptid;
    std::unique_lock lk(registry_m);
    auto running = [tid] { return registry.count(tid) != 0; };
    // A thread waiting for itself would wait for ever.
    if (!running() || (self && self->tid == tid)) return ERROR_INVALID_THREADID;
    if (option == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
    thread_gone.wait(lk, [&] { return !running(); });
    return NO_ERROR;
}

// Called by DosExit(EXIT_THREAD) on a thread started by _beginthread.
[[noreturn]] void dos_thread_exit_current()
{
    throw DosThreadExit{};
}
