// Timers: WM_TIMER posted to a window at its period by a thread of the window system's own.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win/win_private.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
    bool queued;  // its WM_TIMER waits in the queue: a timer has at most one there
};

using TimerKey = std::pair<HWND, ULONG>;

// Never destroyed: the timer thread may still look at them while the process ends.
std::mutex& timer_lock = *new std::mutex;
std::condition_variable& timer_wake = *new std::condition_variable;
std::map<TimerKey, Timer>& timers = *new std::map<TimerKey, Timer>;
bool thread_running;  // timer_lock held

// The timer that is due first among those without a WM_TIMER in the queue.
std::map<TimerKey, Timer>::iterator next_due()
{
    auto best = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (!it->second.queued && (best == timers.end() || it->second.due < best->second.due))
            best = it;
    return best;
}

void run_timers()
{
    std::unique_lock<std::mutex> g(timer_lock);
    for (;;) {
        auto it = next_due();
        if (it == timers.end()) {
            timer_wake.wait(g);
            continue;
        }
        if (Clock::now() < it->second.due) {
            // A copy: the wait lets go of the lock, and a stop may erase the timer meanwhile.
            Clock::time_point due = it->second.due;
            timer_wake.wait_until(g, due);
            continue;
        }
        TimerKey key = it->first;
        it->second.queued = true;
        it->second.due = Clock::now() + it->second.period;
        g.unlock();
        // Posting takes the window lock; a window that has gone takes its timers along.
        bool posted = WinPostMsg(key.first, WM_TIMER, MPFROMSHORT(key.second), MPVOID);
        g.lock();
        if (!posted) timers.erase(key);
    }
}

}  // namespace

void win_timer_taken(HWND hwnd, ULONG id)
{
    std::lock_guard<std::mutex> g(timer_lock);
    auto it = timers.find({hwnd, id});
    if (it == timers.end()) return;
    it->second.queued = false;
    // Periods missed while the message waited are not made up for.
    Clock::time_point now = Clock::now();
    if (it->second.due < now) it->second.due = now + it->second.period;
    timer_wake.notify_one();
}

// WinStartTimer: WM_TIMER with the id in mp1 every timeout milliseconds until stopped; a
// running timer of the same window and id starts its period again.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    if (!hab || hab != win_hab) {
        win_set_error(PMERR_INVALID_HAB);
        return 0;
    }
    if (!hwnd || !win_from_hwnd_quiet(hwnd) || idTimer == 0 || idTimer > TID_USERMAX) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> g(timer_lock);
    std::chrono::milliseconds period(dtTimeout ? dtTimeout : 1);
    auto it = timers.find({hwnd, idTimer});
    bool queued = it != timers.end() && it->second.queued;
    timers[{hwnd, idTimer}] = Timer{period, Clock::now() + period, queued};
    if (!thread_running) {
        std::thread(run_timers).detach();
        thread_running = true;
    }
    timer_wake.notify_one();
    return idTimer;
}

// WinStopTimer: no further WM_TIMER of the timer is posted; FALSE when it does not run.
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer)
{
    if (!hab || hab != win_hab) return FALSE;
    std::lock_guard<std::mutex> g(timer_lock);
    return timers.erase({hwnd, idTimer}) ? TRUE : FALSE;
}
