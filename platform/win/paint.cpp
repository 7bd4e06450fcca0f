// Painting: presentation spaces over a window's surface, the update state and WM_PAINT.
#include <algorithm>
#include <deque>

#include "platform/gpi/gpi_surface.h"
#include "platform/win/win_private.h"

double win_dpr = 1.0;

namespace {
std::deque<HWND> invalid_order;  // guarded by win_lock
}

void win_surface_fit(WinWindow* w)
{
    if (w->kind != WK_PLAIN && w->kind != WK_CONTROL) return;
    if (w->parent == HWND_OBJECT) return;
    LONG cx, cy;
    {
        std::lock_guard<std::mutex> g(win_lock);
        cx = w->cx, cy = w->cy;
    }
    if (!w->surface) {
        auto s = gpi_surface_create(cx, cy, win_dpr);
        std::lock_guard<std::mutex> g(win_lock);
        w->surface = s;
    } else {
        gpi_surface_resize(*w->surface, cx, cy, win_dpr);
    }
}

void win_invalidate(HWND hwnd)
{
    {
        std::lock_guard<std::mutex> g(win_lock);
        WinWindow* w = win_from_hwnd_quiet(hwnd);
        if (!w || w->invalid || w->kind != WK_PLAIN) return;
        w->invalid = true;
        invalid_order.push_back(hwnd);
    }
    win_queue_wake();
}

// Shown on the screen: the window and every parent visible, no frame on the way minimised.
static bool showing(WinWindow* w)
{
    for (; w; w = win_from_hwnd_quiet(w->parent))
        if (!w->visible || w->minimized) return false;
    return true;
}

HWND win_next_invalid()
{
    std::lock_guard<std::mutex> g(win_lock);
    // Windows not on the screen keep their request until they show.
    for (auto it = invalid_order.begin(); it != invalid_order.end();) {
        WinWindow* w = win_from_hwnd_quiet(*it);
        if (!w || !w->invalid) {
            it = invalid_order.erase(it);
            continue;
        }
        if (showing(w)) return *it;
        ++it;
    }
    return 0;
}

void win_validate(HWND hwnd)
{
    std::lock_guard<std::mutex> g(win_lock);
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (w) w->invalid = false;
    invalid_order.erase(std::remove(invalid_order.begin(), invalid_order.end(), hwnd),
                        invalid_order.end());
}

// WinGetPS: any thread; a presentation space over the window's surface, drawing with its font.
HPS WinGetPS(HWND hwnd)
{
    std::shared_ptr<GpiSurface> s;
    {
        std::lock_guard<std::mutex> g(win_lock);
        WinWindow* w = win_from_hwnd(hwnd);
        if (!w) return 0;
        s = w->surface;
    }
    if (!s) {
        win_set_error(PMERR_INVALID_HWND);
        return 0;
    }
    return gpi_create_ps(s);
}

// WinReleasePS: gives back a presentation space of WinGetPS.
BOOL WinReleasePS(HPS hps)
{
    if (!hps || !gpi_ps_surface(hps)) return FALSE;
    gpi_destroy_ps(hps);
    return TRUE;
}

// WinBeginPaint: validates the window; the presentation space draws into its surface.
HPS WinBeginPaint(HWND hwnd, HPS, RECTL* prclPaint)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return 0;
    win_validate(hwnd);
    if (prclPaint) WinQueryWindowRect(hwnd, prclPaint);
    return WinGetPS(hwnd);
}

// WinEndPaint: gives back the presentation space of WinBeginPaint.
BOOL WinEndPaint(HPS hps)
{
    return WinReleasePS(hps);
}

// The windows a repaint reaches: the window and, when asked (always for a frame), its children.
// Collected under the lock, so another thread may ask while windows come and go.
static void collect(HWND hwnd, bool children, std::vector<HWND>* out)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return;
    out->push_back(hwnd);
    if (!children && w->kind != WK_FRAME) return;
    for (HWND k : w->children)
        collect(k, children, out);
}

// WinInvalidateRect: any thread; the whole window is repainted (its client paints all of it).
BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL fIncludeChildren)
{
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> g(win_lock);
        if (hwnd == HWND_DESKTOP) {
            for (HWND h : win_all())
                list.push_back(h);
        } else if (!win_from_hwnd_quiet(hwnd)) {
            win_set_error(PMERR_INVALID_HWND);
            return FALSE;
        } else {
            collect(hwnd, fIncludeChildren != 0, &list);
        }
    }
    bool gui = win_is_gui_thread();
    for (HWND h : list) {
        win_invalidate(h);  // windows with a picture of their own get WM_PAINT
        if (!gui || !win_native || !win_native->window_repaint) continue;
        // The frame's parts are drawn by the desktop side.
        if (WinWindow* w = win_from_hwnd_quiet(h); w && w->kind != WK_PLAIN)
            win_native->window_repaint(w);
    }
    return TRUE;
}

// WinInvalidateRegion: as WinInvalidateRect; the whole window is repainted.
BOOL WinInvalidateRegion(HWND hwnd, HRGN, BOOL fIncludeChildren)
{
    return WinInvalidateRect(hwnd, nullptr, fIncludeChildren);
}

// WinUpdateWindow: a pending WM_PAINT is sent now.
BOOL WinUpdateWindow(HWND hwnd)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    if (w->invalid && w->visible) {
        win_call(hwnd, WM_PAINT, nullptr, nullptr);
        win_validate(hwnd);
    }
    return TRUE;
}

// WinFillRect: overpaints the rectangle in a colour of the presentation space's mode.
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor)
{
    return gpi_fill_rect(hps, prcl, lColor);
}
