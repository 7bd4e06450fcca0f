// Frames: the standard window with its title bar, menu bar and client, their layout, position,
// size, minimised and maximised state and the restore rectangle.
#include <algorithm>

#include "platform/win/win_private.h"

// Creates standard windows and keeps each window's rectangle and state in its WinWindow record, in
// PM coordinates counted from the lower left. Changes arrive from the program through
// WinSetWindowPos and from the desktop through win_native_moved and win_native_state; a new frame
// size leads to win_frame_layout, which places title bar, menu bar and client through set_rect.
// Rectangles are written under win_lock because the query functions may read them on other
// threads. That lock is a plain std::mutex, so layout and messages must run after it is released.
// The desktop is reached through win_native; while that is null, fixed sizes stand in.
static LONG screen_cx()
{
    LONG cx = 1024, cy = 768;
    if (win_native) win_native->screen_size(&cx, &cy);
    return cx;
}
static LONG screen_cy()
{
    LONG cx = 1024, cy = 768;
    if (win_native) win_native->screen_size(&cx, &cy);
    return cy;
}

// Sets a window's rectangle; a changed size sends WM_SIZE and, for CS_SIZEREDRAW classes and
// surfaces, asks for a repaint.
static void set_rect(WinWindow* w, LONG x, LONG y, LONG cx, LONG cy)
{
    cx = std::max<LONG>(cx, 0);
    cy = std::max<LONG>(cy, 0);
    // The old size is kept before the record changes: WM_SIZE carries it in mp1, and the tests
    // below compare against it.
    LONG ocx = w->cx, ocy = w->cy;
    {
        std::lock_guard<std::mutex> g(win_lock);
        w->x = x, w->y = y, w->cx = cx, w->cy = cy;
    }
    if (win_native && win_native->window_moved && w->native) win_native->window_moved(w);
    // A pure move ends here, with neither WM_SIZE nor a repaint.
    if (ocx == cx && ocy == cy) return;
    win_surface_fit(w);
    // The procedure may destroy the window during WM_SIZE, so only the handle is used afterwards
    // and the record is looked up again.
    HWND h = w->hwnd;
    win_call(h, WM_SIZE, MPFROM2SHORT(ocx, ocy), MPFROM2SHORT(cx, cy));
    // Growth in either direction repaints: 100x50 to 120x40 does, while a shrink to 80x40 does so
    // only for CS_SIZEREDRAW.
    WinWindow* again = win_from_hwnd_quiet(h);
    if (again && again->kind == WK_PLAIN &&
        (again->class_style & CS_SIZEREDRAW || cx > ocx || cy > ocy))
        win_invalidate(h);
}

// Takes strips off the frame from the top down and leaves the rest to the client. Without
// win_native, a 400x300 frame with a sizing border, title bar and one menu row has b = 4 and width
// 392: the title bar lands at y 276 (20 high), the menu at y 258 (18 high), and the client at 4,4
// with 392x254.
void win_frame_layout(WinWindow* f)
{
    LONG b = 0;
    if (f->fcf & FCF_SIZEBORDER)
        b = win_native ? win_native->border : 4;
    else if (f->fcf & (FCF_BORDER | FCF_DLGBORDER))
        b = 1;
    // A maximised frame gives its border up, so the client reaches the screen's edges.
    if (f->maximized) b = 0;
    // y grows upwards, so top is the upper edge of the space not yet given out and sinks with each
    // part.
    LONG top = f->cy - b, width = std::max<LONG>(f->cx - 2 * b, 0);
    if (WinWindow* t = win_from_hwnd_quiet(WinWindowFromID(f->hwnd, FID_TITLEBAR))) {
        LONG th = win_native ? win_native->titlebar_height : 20;
        set_rect(t, b, top - th, width, th);
        top -= th;
    }
    if (WinWindow* m = win_from_hwnd_quiet(WinWindowFromID(f->hwnd, FID_MENU))) {
        // The desktop's row count depends on the width, as a narrow bar wraps; the fallback counts
        // from the menu alone.
        LONG rows = win_native && win_native->menu_bar_rows ? win_native->menu_bar_rows(m, width)
                                                            : win_menu_break_rows(m);
        LONG mh = rows * (win_native ? win_native->menu_row_height : 18);
        set_rect(m, b, top - mh, width, mh);
        top -= mh;
    }
    // The client comes last because it gets what is left, down to a height of 0 in a very low
    // frame.
    if (WinWindow* c = win_from_hwnd_quiet(WinWindowFromID(f->hwnd, FID_CLIENT)))
        set_rect(c, b, b, width, std::max<LONG>(top - b, 0));
}

// The frame's own state: the size it has now, from the desktop.
void win_native_moved(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy)
{
    WinWindow* f = win_from_hwnd_quiet(hwnd);
    if (!f) return;
    // Compared before the record is overwritten. When WinSetWindowPos has already stored the size
    // the desktop now reports, no second layout runs.
    bool sized = f->cx != cx || f->cy != cy;
    {
        std::lock_guard<std::mutex> g(win_lock);
        f->x = x, f->y = y, f->cx = cx, f->cy = cy;
        // The restore rectangle follows the frame only in its normal state. The flags must
        // therefore be set before the maximised size is reported, or that size would replace the
        // one to return to.
        if (!f->minimized && !f->maximized)
            f->xrestore = x, f->yrestore = y, f->cxrestore = cx, f->cyrestore = cy;
    }
    // Runs outside the lock, since set_rect takes win_lock itself.
    if (sized) win_frame_layout(f);
}

// Takes over only the flags; the rectangle comes through win_native_moved. A change that
// WinSetWindowPos made itself already matches and ends at the first test.
void win_native_state(HWND hwnd, bool minimized, bool maximized)
{
    WinWindow* f = win_from_hwnd_quiet(hwnd);
    if (!f || (f->minimized == minimized && f->maximized == maximized)) return;
    bool was_min = f->minimized;
    f->minimized = minimized;
    f->maximized = maximized;
    // Coming back from an icon is an exposure: the client shows again.
    if (was_min && !minimized)
        if (HWND c = WinWindowFromID(hwnd, FID_CLIENT)) win_invalidate(c);
}

// The frame's procedure: commands go on to the client, system commands act on the frame.
MRESULT win_frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinWindow* f = win_from_hwnd_quiet(hwnd);
    if (!f) return nullptr;
    HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    switch (msg) {
        case WM_COMMAND:
        case WM_CONTROL:
            // Sent, not posted, so the client's result goes back to whoever sent the message to
            // the frame.
            if (client) return WinSendMsg(client, msg, mp1, mp2);
            return nullptr;
        case WM_SYSCOMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE:
                    // The client is asked first, so it can decide about closing; a frame without a
                    // client gets WM_CLOSE itself.
                    WinPostMsg(client ? client : hwnd, WM_CLOSE, nullptr, nullptr);
                    break;
                case SC_MINIMIZE:
                    // The zeros are not used as a rectangle, because neither SWP_MOVE nor SWP_SIZE
                    // is set.
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
                    break;
                case SC_MOVE:
                case SC_SIZE:
                    if (win_native && win_native->sys_move_size)
                        win_native->sys_move_size(f, SHORT1FROMMP(mp1) == SC_SIZE);
                    break;
            }
            return nullptr;
        case WM_PRESPARAMCHANGED:
            if (win_native) win_native->frame_changed(f);
            return nullptr;
        case WM_CHAR:
            return nullptr;  // accelerators are applied before; nothing is left to do
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A double click switches between maximised and restored by posting the same WM_SYSCOMMAND that
// win_frame_proc handles for other sources.
MRESULT win_titlebar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinWindow* t = win_from_hwnd_quiet(hwnd);
    if (!t) return nullptr;
    switch (msg) {
        case WM_PRESPARAMCHANGED:
            if (win_native && win_native->window_repaint) win_native->window_repaint(t);
            return nullptr;
        case WM_BUTTON1DBLCLK:
            if (WinWindow* f = win_from_hwnd_quiet(t->parent))
                WinPostMsg(f->hwnd, WM_SYSCOMMAND,
                           MPFROMSHORT(f->maximized ? SC_RESTORE : SC_MAXIMIZE), nullptr);
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Sets visible directly, so no WM_SHOW is sent for a part. Title bar and menu get their rectangles
// later from win_frame_layout, which leaves the system menu and the min/max part alone.
static HWND add_part(WinWindow* f, WinKind kind, PCSZ cls, ULONG id, PFNWP proc)
{
    WinWindow* p = win_create(kind, cls, f->hwnd, f->hwnd, id, WS_VISIBLE);
    p->proc = proc;
    p->visible = true;
    return p->hwnd;
}

// WinCreateStdWindow: frame, its controls and the client; resources by id from the table.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flStyleClient, HMODULE, ULONG idResources,
                        HWND* phwndClient)
{
    // Cleared first, so the caller finds 0 after any failing return.
    if (phwndClient) *phwndClient = 0;
    if (!win_hab) {
        win_set_error(PMERR_INVALID_HAB);
        return 0;
    }
    if (hwndParent != HWND_DESKTOP && !win_from_hwnd(hwndParent)) return 0;
    ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
    const PMMENUTEMPLATE* menu = (fcf & FCF_MENU) ? WinQueryMenuTemplate(idResources) : nullptr;
    // Resources are checked before a window exists, so a missing one leaves nothing to undo.
    if (((fcf & FCF_MENU) && !menu) ||
        ((fcf & FCF_ACCELTABLE) && !WinQueryAccelTemplate(idResources)) ||
        ((fcf & FCF_ICON) && !win_res_icon(idResources))) {
        win_set_error(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    // WS_VISIBLE is held back until the end, where WinShowWindow shows a frame that already has
    // its client and layout.
    WinWindow* f = win_create(WK_FRAME, WC_FRAME, hwndParent, 0, 0, flStyle & ~WS_VISIBLE);
    HWND frame = f->hwnd;
    f->proc = win_frame_proc;
    f->fcf = fcf;
    f->text = pszTitle ? pszTitle : "";
    if (fcf & FCF_SYSMENU) add_part(f, WK_SYSMENU, WC_MENU, FID_SYSMENU, WinDefWindowProc);
    if (fcf & FCF_TITLEBAR) {
        HWND t = add_part(f, WK_TITLEBAR, WC_TITLEBAR, FID_TITLEBAR, win_titlebar_proc);
        win_from_hwnd_quiet(t)->text = f->text;
    }
    if (fcf & FCF_MINMAX) add_part(f, WK_MINMAX, WC_BUTTON, FID_MINMAX, WinDefWindowProc);
    if (menu) win_menu_from_template(menu, frame, frame, FID_MENU);
    if (fcf & FCF_ACCELTABLE) f->accel_id = idResources;
    if (fcf & FCF_ICON) f->icon = win_icon_load(idResources);
    if (fcf & FCF_SHELLPOSITION) {
        std::lock_guard<std::mutex> g(win_lock);
        // On a 1024x768 screen this gives 512x384 at 40,344, so the top edge is 40 below the
        // screen's top. screen_size runs under win_lock here and must not take it.
        f->cx = screen_cx() / 2, f->cy = screen_cy() / 2;
        f->x = 40, f->y = screen_cy() - f->cy - 40;
        f->xrestore = f->x, f->yrestore = f->y, f->cxrestore = f->cx, f->cyrestore = f->cy;
    }
    // Comes after the controls, icon and position are in the record, and before the client is
    // created inside the frame.
    if (win_native) win_native->frame_create(f);
    HWND client = 0;
    if (pszClientClass && *pszClientClass) {
        client = WinCreateWindow(frame, pszClientClass, nullptr, flStyleClient | WS_VISIBLE, 0, 0,
                                 0, 0, frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
        if (!client) {
            // Without its client the frame is of no use to the caller, so it goes too.
            WinDestroyWindow(frame);
            return 0;
        }
    }
    // Creating the client may run program code that destroys the frame, so f is not used from here
    // on.
    if (!win_from_hwnd_quiet(frame)) return 0;
    win_frame_layout(win_from_hwnd_quiet(frame));
    if (phwndClient) *phwndClient = client;
    if (flStyle & WS_VISIBLE) WinShowWindow(frame, TRUE);
    return frame;
}

// Walks down from a shown window and stops at a hidden one, so nothing below that is painted. The
// list of children is copied, which keeps the loop valid if the original changes meanwhile.
static void expose(HWND hwnd)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w || !w->visible) return;
    if (w->kind == WK_PLAIN) win_invalidate(hwnd);
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        expose(k);
}

// WinShowWindow: showing is an exposure, so the shown windows get WM_PAINT.
BOOL WinShowWindow(HWND hwnd, BOOL fShow)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    bool show = fShow != 0;
    if (w->visible == show) return TRUE;
    // Set before WM_SHOW, so the procedure already sees the new state. It may also destroy the
    // window, hence the lookup after the call.
    w->visible = show;
    win_call(hwnd, WM_SHOW, MPFROMSHORT(show), nullptr);
    if (!(w = win_from_hwnd_quiet(hwnd))) return TRUE;
    if (w->kind == WK_FRAME && win_native) win_native->frame_place(w, show ? SWP_SHOW : SWP_HIDE);
    // A window under a hidden parent is not exposed now; showing the parent reaches it through
    // expose.
    if (show && WinIsWindowVisible(hwnd)) expose(hwnd);
    return TRUE;
}

// A frame whose position would leave less than a grip of it on the screen, or its title bar
// above the screen's top, is moved onto the screen (a position saved on a larger screen).
static void keep_on_screen(LONG* x, LONG* y, LONG cx, LONG cy)
{
    // On a 1024x768 screen a 400x300 frame at x 1500 lies beyond 992 and is moved to 624. At y 500
    // its top would be at 800, so it comes down to 468. A frame that merely hangs over one side
    // stays where it is.
    const LONG grip = 32;
    LONG sx = screen_cx(), sy = screen_cy();
    bool lost = *x + cx < grip || *x > sx - grip || *y + cy < grip || *y + cy > sy;
    if (!lost) return;
    *x = std::clamp<LONG>(*x, 0, std::max<LONG>(sx - cx, 0));
    *y = std::clamp<LONG>(*y, 0, std::max<LONG>(sy - cy, 0));
}

// WinSetWindowPos: position, size, visibility, order, activation and the window's state.
BOOL WinSetWindowPos(HWND hwnd, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    if (w->kind != WK_FRAME) {
        if (fl & (SWP_MOVE | SWP_SIZE))
            set_rect(w, fl & SWP_MOVE ? x : w->x, fl & SWP_MOVE ? y : w->y,
                     fl & SWP_SIZE ? cx : w->cx, fl & SWP_SIZE ? cy : w->cy);
        if (fl & (SWP_SHOW | SWP_HIDE)) WinShowWindow(hwnd, (fl & SWP_SHOW) != 0);
        return TRUE;
    }
    // Collects what the desktop must be told in one frame_place call. Showing and hiding are left
    // out, as WinShowWindow reports them itself.
    ULONG place = fl & (SWP_ZORDER | SWP_ACTIVATE | SWP_DEACTIVATE);
    // Read before the flags change: it chooses which rectangle fills in missing values and whether
    // SWP_RESTORE has anything to do.
    bool special = w->minimized || w->maximized;
    if (fl & (SWP_MOVE | SWP_SIZE)) {
        LONG nx = fl & SWP_MOVE ? x : (special ? w->xrestore : w->x);
        LONG ny = fl & SWP_MOVE ? y : (special ? w->yrestore : w->y);
        LONG ncx = std::max<LONG>(fl & SWP_SIZE ? cx : (special ? w->cxrestore : w->cx), 0);
        LONG ncy = std::max<LONG>(fl & SWP_SIZE ? cy : (special ? w->cyrestore : w->cy), 0);
        if (w->parent == HWND_DESKTOP) keep_on_screen(&nx, &ny, ncx, ncy);
        {
            std::lock_guard<std::mutex> g(win_lock);
            w->xrestore = nx, w->yrestore = ny, w->cxrestore = ncx, w->cyrestore = ncy;
        }
        // A minimised or maximised frame keeps its state; the new rectangle is where it returns.
        if (!special && !(fl & (SWP_MINIMIZE | SWP_MAXIMIZE))) {
            bool sized = ncx != w->cx || ncy != w->cy;
            {
                std::lock_guard<std::mutex> g(win_lock);
                w->x = nx, w->y = ny, w->cx = ncx, w->cy = ncy;
            }
            if (sized) win_frame_layout(w);
            place |= fl & (SWP_MOVE | SWP_SIZE);
        }
    }
    // Only the flag changes. The rectangle stays, and so does maximized, until a restore clears
    // both.
    if (fl & SWP_MINIMIZE) {
        w->minimized = true;
        place |= SWP_MINIMIZE;
    } else if (fl & SWP_MAXIMIZE) {
        w->minimized = false;
        w->maximized = true;
        {
            std::lock_guard<std::mutex> g(win_lock);
            // The restore rectangle is left alone. SWP_MOVE and SWP_SIZE given together with
            // SWP_MAXIMIZE have set just that one above.
            w->x = 0, w->y = 0, w->cx = screen_cx(), w->cy = screen_cy();
        }
        win_frame_layout(w);
        place |= SWP_MAXIMIZE;
    } else if ((fl & SWP_RESTORE) && special) {
        bool was_min = w->minimized;
        w->minimized = w->maximized = false;
        {
            std::lock_guard<std::mutex> g(win_lock);
            w->x = w->xrestore, w->y = w->yrestore, w->cx = w->cxrestore, w->cy = w->cyrestore;
        }
        win_frame_layout(w);
        place |= SWP_RESTORE | SWP_MOVE | SWP_SIZE;
        if (was_min)
            if (HWND c = WinWindowFromID(hwnd, FID_CLIENT)) win_invalidate(c);
    }
    // The record and the layout are finished by now, so a report coming back from the desktop
    // finds them up to date.
    if (win_native && place) win_native->frame_place(w, place);
    if (fl & (SWP_SHOW | SWP_HIDE)) WinShowWindow(hwnd, (fl & SWP_SHOW) != 0);
    return TRUE;
}

// WinQueryWindowPos: where the window is now, with SWP_MINIMIZE or SWP_MAXIMIZE in fl.
BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp)
{
    if (!pswp) return FALSE;
    // Held over lookup and reading, so the four numbers belong to the same moment.
    std::lock_guard<std::mutex> g(win_lock);
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    pswp->fl = (w->minimized ? SWP_MINIMIZE : 0) | (w->maximized ? SWP_MAXIMIZE : 0) |
               (w->visible ? SWP_SHOW : SWP_HIDE);
    pswp->x = w->x, pswp->y = w->y, pswp->cx = w->cx, pswp->cy = w->cy;
    pswp->hwndInsertBehind = 0;
    pswp->hwnd = hwnd;
    return TRUE;
}

// WinQueryWindowRect: any thread; the size the window has now.
BOOL WinQueryWindowRect(HWND hwnd, RECTL* prcl)
{
    if (!prcl) return FALSE;
    std::lock_guard<std::mutex> g(win_lock);
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

// WinQuerySysValue: screen size and the sizes of the desktop's frame parts.
LONG WinQuerySysValue(HWND, LONG iSysValue)
{
    switch (iSysValue) {
        case SV_CXSCREEN:
            return screen_cx();
        case SV_CYSCREEN:
            return screen_cy();
        case SV_CXPOINTER:
        case SV_CYPOINTER:
            return 32;
        case SV_CYTITLEBAR:
            return win_native ? win_native->titlebar_height : 20;
        case SV_CYMENU:
            return win_native ? win_native->menu_row_height : 18;
    }
    return 0;
}

// The window's lower left corner on the screen (PM).
static bool screen_origin(HWND hwnd, POINTL* p)
{
    *p = POINTL{0, 0};
    if (hwnd == HWND_DESKTOP) return true;
    // Adds up the offsets to the desktop: a client at 4,4 in a frame at 40,344 starts at 44,348. A
    // chain that breaks off gives false, so no half-summed origin is used.
    for (WinWindow* w = win_from_hwnd(hwnd); w; w = win_from_hwnd_quiet(w->parent)) {
        p->x += w->x;
        p->y += w->y;
        if (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT) return true;
    }
    return false;
}

// WinMapWindowPoints: points from one window's coordinates to another's, through the screen.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, POINTL* prgptl, LONG cwpt)
{
    POINTL a, b;
    // Both origins are found before a point is touched, so a failure leaves the array as it was.
    if (!prgptl || !screen_origin(hwndFrom, &a) || !screen_origin(hwndTo, &b)) return FALSE;
    for (LONG i = 0; i < cwpt; i++)
        prgptl[i].x += a.x - b.x, prgptl[i].y += a.y - b.y;
    return TRUE;
}
