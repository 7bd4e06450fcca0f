// Waiting for another process that holds a profile, and giving up sooner on one that keeps it.
#include <chrono>
#include <set>
#include <thread>

#include "platform/prf/prf_private.h"

static std::mutex stuck_lock;
// Never destroyed: a call may still wait while the process ends.
static std::set<std::string>& stuck = *new std::set<std::string>;

static bool is_stuck(const std::string& path)
{
    std::lock_guard<std::mutex> hold(stuck_lock);
    return stuck.count(path) != 0;
}

// SQLite's busy handler: count is the number of earlier calls for this lock.
static int wait_busy(void* ctx, int count)
{
    static const int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int n_steps = (int)(sizeof steps / sizeof steps[0]);
    const std::string& path = *static_cast<const std::string*>(ctx);
    bool brief = is_stuck(path);
    int budget = brief ? prf_brief_wait_ms : prf_busy_timeout_ms;
    long waited = 0;
    for (int i = 0; i < count; i++)
        waited += steps[i < n_steps ? i : n_steps - 1];
    if (waited >= budget) {
        if (!brief) {
            std::lock_guard<std::mutex> hold(stuck_lock);
            stuck.insert(path);
        }
        return 0;
    }
    long step = steps[count < n_steps ? count : n_steps - 1];
    if (step > budget - waited) step = budget - waited;
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    return 1;
}

void prf_wait_for_holder(sqlite3* db, const std::string* path)
{
    sqlite3_busy_handler(db, wait_busy, const_cast<std::string*>(path));
}

void prf_answered(const std::string& path)
{
    std::lock_guard<std::mutex> hold(stuck_lock);
    if (!stuck.empty()) stuck.erase(path);
}
