// Windows and their procedures: classes, the window table, creation and destruction, window
// words, the procedure chain, texts and the default window procedure.
#include <algorithm>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "platform/gpi/gpi_surface.h"
#include "platform/text.h"
#include "platform/win/win_private.h"

std::mutex win_lock;

namespace {

struct WinClass {
    PFNWP proc;
    ULONG style;
    ULONG cb;
};

std::map<std::string, WinClass> classes;
std::unordered_map<HWND, std::unique_ptr<WinWindow>> windows;
HWND next_handle = 0x100;
std::thread::id gui_thread;
bool gui_thread_set = false;

}  // namespace

// The first thread that initialises becomes the window thread.
void win_set_gui_thread()
{
    gui_thread = std::this_thread::get_id();
    gui_thread_set = true;
}

bool win_is_gui_thread()
{
    return !gui_thread_set || std::this_thread::get_id() == gui_thread;
}

WinWindow* win_from_hwnd_quiet(HWND hwnd)
{
    auto it = windows.find(hwnd);
    if (it == windows.end() || it->second->destroying) return nullptr;
    return it->second.get();
}

WinWindow* win_from_hwnd(HWND hwnd)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) win_set_error(PMERR_INVALID_HWND);
    return w;
}

std::vector<HWND> win_all()
{
    std::vector<HWND> v;
    for (auto& [h, w] : windows)
        if (!w->destroying) v.push_back(h);
    std::sort(v.begin(), v.end());
    return v;
}

WinWindow* win_create(WinKind kind, PCSZ cls, HWND parent, HWND owner, ULONG id, ULONG style)
{
    auto w = std::make_unique<WinWindow>();
    WinWindow* p = w.get();
    p->kind = kind;
    p->cls = cls ? cls : "";
    p->parent = parent;
    p->owner = owner;
    p->id = id;
    p->style = style;
    auto c = classes.find(p->cls);
    if (c != classes.end()) {
        p->proc = c->second.proc;
        p->class_style = c->second.style;
        p->words.assign(c->second.cb, 0);
    }
    std::lock_guard<std::mutex> g(win_lock);
    p->hwnd = next_handle;
    next_handle += 4;
    windows[p->hwnd] = std::move(w);
    if (WinWindow* pw = win_from_hwnd_quiet(parent)) pw->children.push_back(p->hwnd);
    return p;
}

MRESULT win_call(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool posted)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return nullptr;
    PFNWP proc = w->proc;
    win_posted_call = posted;
    if (!proc) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    return proc(hwnd, msg, mp1, mp2);
}

HWND win_frame_of(HWND hwnd)
{
    for (WinWindow* w = win_from_hwnd_quiet(hwnd); w; w = win_from_hwnd_quiet(w->parent))
        if (w->kind == WK_FRAME) return w->hwnd;
    return 0;
}

// WinRegisterClass: a class name with its procedure, style and window data size.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData)
{
    if (!hab) {
        win_set_error(PMERR_INVALID_HAB);
        return FALSE;
    }
    if (!pszClassName || !*pszClassName || !pfnWndProc || pszClassName[0] == '#') {
        win_set_error(PMERR_INVALID_CLASS);
        return FALSE;
    }
    classes[pszClassName] = WinClass{pfnWndProc, flStyle, cbWindowData};
    return TRUE;
}

// WinCreateWindow: a child (or object) window of a registered class; WM_CREATE during the call.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND, ULONG id, PVOID pCtlData, PVOID)
{
    if (!pszClass || !classes.count(pszClass)) {
        win_set_error(PMERR_INVALID_CLASS);
        return 0;
    }
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT && !win_from_hwnd(hwndParent))
        return 0;
    WinWindow* w = win_create(WK_PLAIN, pszClass, hwndParent, hwndOwner, id, flStyle);
    w->text = pszName ? pszName : "";
    {
        std::lock_guard<std::mutex> g(win_lock);
        w->x = x, w->y = y, w->cx = std::max<LONG>(cx, 0), w->cy = std::max<LONG>(cy, 0);
    }
    win_surface_fit(w);
    if (win_native && win_native->window_created) win_native->window_created(w);
    HWND h = w->hwnd;
    if (LONGFROMMR(win_call(h, WM_CREATE, pCtlData, nullptr))) {
        WinDestroyWindow(h);  // a TRUE answer refuses the creation
        return 0;
    }
    if ((flStyle & WS_VISIBLE) && win_from_hwnd_quiet(h)) WinShowWindow(h, TRUE);
    return win_from_hwnd_quiet(h) ? h : 0;
}

static void destroy_tree(HWND hwnd)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return;
    win_call(hwnd, WM_DESTROY, nullptr, nullptr);
    w = win_from_hwnd_quiet(hwnd);
    if (!w) return;
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
        destroy_tree(k);
    // Submenus hang off items, not off the window tree.
    for (auto& it : w->items)
        if (it.submenu) destroy_tree(it.submenu);
    if (win_native && win_native->window_destroy) win_native->window_destroy(w);
    if (w->surface) gpi_surface_mark_dead(*w->surface);
    win_queue_forget(hwnd);
    {
        std::lock_guard<std::mutex> g(win_lock);
        w->destroying = true;
        if (auto it = windows.find(w->parent); it != windows.end()) {
            auto& c = it->second->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
        windows.erase(hwnd);
    }
    if (win_native && win_native->window_gone) win_native->window_gone(hwnd);
}

// WinDestroyWindow: WM_DESTROY to the window and its children; their surfaces stop drawing.
BOOL WinDestroyWindow(HWND hwnd)
{
    if (!win_from_hwnd(hwnd)) return FALSE;
    destroy_tree(hwnd);
    return TRUE;
}

// WinIsWindow: whether the handle names a live window; any thread.
BOOL WinIsWindow(HAB, HWND hwnd)
{
    std::lock_guard<std::mutex> g(win_lock);
    return win_from_hwnd_quiet(hwnd) != nullptr;
}

// WinQueryWindow: parent, owner and siblings.
HWND WinQueryWindow(HWND hwnd, LONG cmd)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return 0;
    if (cmd == QW_PARENT) return w->parent;
    if (cmd == QW_OWNER) return w->owner;
    WinWindow* p = win_from_hwnd_quiet(w->parent);
    if (!p || p->children.empty()) return 0;
    auto& c = p->children;
    auto it = std::find(c.begin(), c.end(), hwnd);
    switch (cmd) {
        case QW_TOP:
            return c.back();
        case QW_BOTTOM:
            return c.front();
        case QW_NEXT:
            return it == c.begin() ? 0 : *(it - 1);
        case QW_PREV:
            return (it + 1) == c.end() ? 0 : *(it + 1);
    }
    win_set_error(PMERR_INVALID_PARAMETER);
    return 0;
}

// WinWindowFromID: the child of the given id.
HWND WinWindowFromID(HWND hwndParent, ULONG id)
{
    WinWindow* p = win_from_hwnd(hwndParent);
    if (!p) return 0;
    for (HWND k : p->children)
        if (WinWindow* w = win_from_hwnd_quiet(k); w && w->id == id) return k;
    return 0;
}

// WinQueryWindowPtr: QWP_PFNWP or a pointer-sized window word.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return nullptr;
    if (index == QWP_PFNWP) return (PVOID)w->proc;
    if (index < 0 || (size_t)index + sizeof(PVOID) > w->words.size()) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return nullptr;
    }
    PVOID p;
    memcpy(&p, w->words.data() + index, sizeof p);
    return p;
}

// WinSetWindowPtr: QWP_PFNWP replaces the procedure (the caller chains to the old one).
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    if (index == QWP_PFNWP) {
        if (!p) return FALSE;
        w->proc = (PFNWP)p;
        return TRUE;
    }
    if (index < 0 || (size_t)index + sizeof(PVOID) > w->words.size()) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    memcpy(w->words.data() + index, &p, sizeof p);
    return TRUE;
}

// WinSubclassWindow: puts a procedure in front and returns the one it replaced.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w || !pfnwp) return nullptr;
    PFNWP old = w->proc ? w->proc : WinDefWindowProc;
    w->proc = pfnwp;
    return old;
}

// The signed value of a reserved word; FALSE when the index is none of them.
static bool reserved_word(WinWindow* w, LONG index, LONG* v)
{
    std::lock_guard<std::mutex> g(win_lock);
    switch (index) {
        case QWS_ID:
            *v = (LONG)w->id;
            return true;
        case QWL_STYLE:
            *v = (LONG)(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
            return true;
        case QWS_XRESTORE:
            *v = w->xrestore;
            return true;
        case QWS_YRESTORE:
            *v = w->yrestore;
            return true;
        case QWS_CXRESTORE:
            *v = w->cxrestore;
            return true;
        case QWS_CYRESTORE:
            *v = w->cyrestore;
            return true;
    }
    return false;
}

template <typename T>
static bool user_word(WinWindow* w, LONG index, T* v, const T* set)
{
    if (index < 0 || (size_t)index + sizeof(T) > w->words.size()) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return false;
    }
    if (set)
        memcpy(w->words.data() + index, set, sizeof(T));
    else
        memcpy(v, w->words.data() + index, sizeof(T));
    return true;
}

// WinQueryWindowUShort: 16-bit words; the restore words lose their sign as on the original.
USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return 0;
    LONG v;
    if (reserved_word(w, index, &v)) return (USHORT)v;
    USHORT us = 0;
    user_word<USHORT>(w, index, &us, nullptr);
    return us;
}

// WinSetWindowUShort: QWS_ID renumbers the window; other indexes are its own words.
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    return user_word<USHORT>(w, index, nullptr, &us);
}

// WinQueryWindowLong: the reserved words with their sign (a restore position may be negative).
LONG WinQueryWindowLong(HWND hwnd, LONG index)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return 0;
    LONG v;
    if (reserved_word(w, index, &v)) return v;
    LONG l = 0;
    user_word<LONG>(w, index, &l, nullptr);
    return l;
}

// WinQueryWindowULong: WinQueryWindowLong without the sign.
ULONG WinQueryWindowULong(HWND hwnd, LONG index)
{
    return (ULONG)WinQueryWindowLong(hwnd, index);
}

// WinSetWindowULong: QWL_STYLE restyles the window but keeps its visible and disabled bits.
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    if (index == QWL_STYLE) {
        w->style = ul & ~(WS_VISIBLE | WS_DISABLED);
        if (win_native && w->kind == WK_FRAME) win_native->frame_changed(w);
        return TRUE;
    }
    return user_word<ULONG>(w, index, nullptr, &ul);
}

// WinSetWindowText: a frame's text is its title bar's.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    w->text = pszText ? pszText : "";
    if (w->kind == WK_FRAME) {
        if (WinWindow* t = win_from_hwnd_quiet(WinWindowFromID(hwnd, FID_TITLEBAR)))
            t->text = w->text;
        if (win_native) win_native->frame_changed(w);
    } else if (w->kind == WK_TITLEBAR) {
        if (WinWindow* f = win_from_hwnd_quiet(w->parent)) {
            f->text = w->text;
            if (win_native) win_native->frame_changed(f);
        }
    } else if (win_native && win_native->window_repaint) {
        win_native->window_repaint(w);
    }
    return TRUE;
}

// WinQueryWindowText: copies at most cchBufferMax - 1 bytes, never cutting a UTF-8 sequence.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ pchBuffer)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w || !pchBuffer || cchBufferMax <= 0) return 0;
    size_t n = utf8_cut(w->text.data(), w->text.size(), (size_t)cchBufferMax - 1);
    memcpy(pchBuffer, w->text.data(), n);
    pchBuffer[n] = 0;
    return (LONG)n;
}

// WinQueryWindowTextLength: the text's length in bytes.
LONG WinQueryWindowTextLength(HWND hwnd)
{
    WinWindow* w = win_from_hwnd(hwnd);
    return w ? (LONG)w->text.size() : 0;
}

// WinEnableWindow: WM_ENABLE when the state changes.
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    bool was = w->enabled;
    w->enabled = fEnable != 0;
    if (was != w->enabled) {
        if (win_native && w->kind == WK_FRAME) win_native->frame_place(w, 0);
        win_call(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? 1 : 0), nullptr);
    }
    return TRUE;
}

// WinIsWindowEnabled: the window's own state, not its parents'.
BOOL WinIsWindowEnabled(HWND hwnd)
{
    WinWindow* w = win_from_hwnd(hwnd);
    return w && w->enabled;
}

// WinIsWindowVisible: the window and every parent are shown.
BOOL WinIsWindowVisible(HWND hwnd)
{
    for (WinWindow* w = win_from_hwnd(hwnd); w; w = win_from_hwnd_quiet(w->parent))
        if (!w->visible) return FALSE;
    return win_from_hwnd_quiet(hwnd) != nullptr;
}

// WinDefWindowProc: what a window does with a message its procedure leaves.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return nullptr;
    switch (msg) {
        case WM_CLOSE:
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        case WM_PAINT:
            win_validate(hwnd);
            return nullptr;
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(FALSE);
        case WM_MOUSEMOVE:
            WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
            return MRFROMLONG(TRUE);
        case WM_SYSCOMMAND:
        case WM_CHAR:
        case WM_CONTEXTMENU:
            // Keys, system commands and context menus a window leaves go to its owner (a
            // client's is its frame).
            if (HWND o = w->owner ? w->owner : (w->kind == WK_PLAIN ? w->parent : 0);
                o && o != HWND_DESKTOP && o != HWND_OBJECT)
                return win_call(o, msg, mp1, mp2);
            return nullptr;
    }
    (void)mp2;
    return nullptr;
}
