// The window thread's message queue: posting from any thread, sending across threads, the loop.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "platform/win/win_private.h"

HAB win_hab = 0;
thread_local bool win_posted_call = false;

namespace {

// A WinSendMsg from another thread, waiting for the window thread to run it.
struct SendCall {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    MRESULT result = nullptr;
};

struct Entry {
    QMSG qmsg;
    SendCall* call;  // non-null: a cross-thread send, run and answered, never returned
};

std::mutex queue_lock;
std::deque<Entry> queue;
HMQ queue_handle = 0;
const auto start_time = std::chrono::steady_clock::now();

ULONG now_ms()
{
    return (ULONG)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start_time)
        .count();
}

bool matches(const QMSG& q, HWND filter, ULONG first, ULONG last)
{
    if (q.msg == WM_QUIT) return true;  // WM_QUIT always ends a filtered loop too
    if (filter) {
        HWND h = q.hwnd;
        while (h && h != filter) {
            WinWindow* w = win_from_hwnd_quiet(h);
            h = w ? w->parent : 0;
        }
        if (h != filter) return false;
    }
    if (first == 0 && last == 0) return true;
    return q.msg >= first && q.msg <= last;
}

void run_send(Entry& e)
{
    MRESULT r = nullptr;
    if (win_from_hwnd_quiet(e.qmsg.hwnd))
        r = win_call(e.qmsg.hwnd, e.qmsg.msg, e.qmsg.mp1, e.qmsg.mp2);
    std::lock_guard<std::mutex> g(e.call->m);
    e.call->result = r;
    e.call->done = true;
    e.call->cv.notify_all();
}

void push(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, SendCall* call)
{
    Entry e{{hwnd, msg, mp1, mp2, now_ms(), {0, 0}}, call};
    {
        std::lock_guard<std::mutex> g(queue_lock);
        queue.push_back(e);
    }
    win_queue_wake();
}

// Takes the first entry that matches; runs cross-thread sends on the way. FALSE when none.
bool take(QMSG* out, HWND filter, ULONG first, ULONG last, bool keep_quit)
{
    for (;;) {
        Entry e;
        {
            std::lock_guard<std::mutex> g(queue_lock);
            auto it = queue.begin();
            for (; it != queue.end(); ++it) {
                if (it->call) break;
                if (keep_quit && it->qmsg.msg == WM_QUIT) continue;
                if (matches(it->qmsg, filter, first, last)) break;
            }
            if (it == queue.end()) return false;
            e = *it;
            queue.erase(it);
        }
        if (e.call) {
            run_send(e);
            continue;
        }
        *out = e.qmsg;
        return true;
    }
}

bool quit_queued()
{
    std::lock_guard<std::mutex> g(queue_lock);
    for (auto& e : queue)
        if (e.qmsg.msg == WM_QUIT) return true;
    return false;
}

// The next message, or WM_PAINT for an invalid window once nothing else waits; FALSE when
// nothing is there.
bool next(QMSG* q, HWND filter, ULONG first, ULONG last, bool keep_quit)
{
    if (take(q, filter, first, last, keep_quit)) return true;
    HWND inv = win_next_invalid();
    if (inv && matches(QMSG{inv, WM_PAINT, 0, 0, 0, {0, 0}}, filter, first, last)) {
        *q = QMSG{inv, WM_PAINT, 0, 0, now_ms(), {0, 0}};
        return true;
    }
    return false;
}

}  // namespace

void win_queue_wake()
{
    if (win_native && win_native->wake) win_native->wake();
}

void win_queue_post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    push(hwnd, msg, mp1, mp2, nullptr);
}

void win_queue_forget(HWND hwnd)
{
    std::lock_guard<std::mutex> g(queue_lock);
    for (auto it = queue.begin(); it != queue.end();) {
        // A WM_QUIT outlives its window: it still has to end the loop.
        if (it->qmsg.hwnd == hwnd && !it->call && it->qmsg.msg != WM_QUIT)
            it = queue.erase(it);
        else
            ++it;
    }
}

int win_queue_dispatch_pending()
{
    int n = 0;
    QMSG q;
    while (n < 10000 && next(&q, 0, 0, 0, true)) {
        WinDispatchMsg(win_hab, &q);
        n++;
    }
    return n;
}

bool win_queue_has_quit()
{
    return quit_queued();
}

void win_modal_loop(const bool* done)
{
    while (!*done) {
        QMSG q;
        if (next(&q, 0, 0, 0, true)) {
            WinDispatchMsg(win_hab, &q);
            continue;
        }
        if (!win_native) return;  // nothing could ever end it
        win_native->process(true);
    }
}

// WinCreateMsgQueue: the one queue of the window thread.
HMQ WinCreateMsgQueue(HAB hab, LONG)
{
    if (!hab || hab != win_hab) {
        win_set_error(PMERR_INVALID_HAB);
        return 0;
    }
    if (!win_is_gui_thread()) {
        win_set_error(PMERR_NOT_ON_WINDOW_THREAD);
        return 0;
    }
    queue_handle = 0x51;
    return queue_handle;
}

// WinDestroyMsgQueue: forgets what is still queued.
BOOL WinDestroyMsgQueue(HMQ hmq)
{
    if (!hmq || hmq != queue_handle) return FALSE;
    std::deque<Entry> rest;
    {
        std::lock_guard<std::mutex> g(queue_lock);
        rest.swap(queue);
    }
    for (auto& e : rest)
        if (e.call) run_send(e);  // no sender may stay blocked
    queue_handle = 0;
    return TRUE;
}

// WinPostMsg: queues the message from any thread; FALSE for a window that is gone.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (hwnd) {
        std::lock_guard<std::mutex> g(win_lock);
        if (!win_from_hwnd(hwnd)) return FALSE;
    }
    push(hwnd, msg, mp1, mp2, nullptr);
    return TRUE;
}

// WinSendMsg: runs the procedure now on the window thread; other threads wait for it.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (win_is_gui_thread()) {
        if (!win_from_hwnd(hwnd)) return nullptr;
        return win_call(hwnd, msg, mp1, mp2);
    }
    {
        std::lock_guard<std::mutex> g(win_lock);
        if (!win_from_hwnd(hwnd)) return nullptr;
    }
    SendCall call;
    push(hwnd, msg, mp1, mp2, &call);
    std::unique_lock<std::mutex> g(call.m);
    call.cv.wait(g, [&] { return call.done; });
    return call.result;
}

// WinGetMsg: runs the desktop's event loop until a message is there.
BOOL WinGetMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast)
{
    if (!hab || hab != win_hab || !pqmsg) {
        win_set_error(!pqmsg ? PMERR_INVALID_PARAMETER : PMERR_INVALID_HAB);
        return FALSE;
    }
    for (;;) {
        if (win_native) win_native->process(false);
        if (next(pqmsg, hwndFilter, msgFilterFirst, msgFilterLast, false)) break;
        if (!win_native) {
            // Without a desktop nothing else can arrive but posts from other threads.
            std::this_thread::yield();
            continue;
        }
        win_native->process(true);
    }
    return pqmsg->msg != WM_QUIT;
}

// WinDispatchMsg: hands the message to its window's procedure.
MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg)
{
    if (!pqmsg || !pqmsg->hwnd) return nullptr;
    if (!win_from_hwnd_quiet(pqmsg->hwnd)) return nullptr;
    if (pqmsg->msg == WM_TIMER) win_timer_taken(pqmsg->hwnd, SHORT1FROMMP(pqmsg->mp1));
    MRESULT r = win_call(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2, true);
    win_posted_call = false;
    // An unanswered WM_PAINT would come back at once, for ever.
    if (pqmsg->msg == WM_PAINT) win_validate(pqmsg->hwnd);
    return r;
}
