// The anchor block: the window thread, the desktop behind it, and focus and activation.
#include "platform/gpi/gpi_surface.h"
#include "platform/win/win_private.h"

const WinNative* win_native = nullptr;

static HWND focus = 0;

// WinInitialize: the calling thread becomes the window thread. Without a display it fails
// (PMERR_NO_DISPLAY) unless no-wait mode is on, which runs on an offscreen desktop.
HAB WinInitialize(ULONG)
{
    if (win_hab) return win_hab;
    win_set_gui_thread();
    const WinNative* n = winqt_table();
    if (!n->start()) {
        win_set_error(PMERR_NO_DISPLAY);
        return 0;
    }
    win_native = n;
    gpi_set_error_hook(win_set_error);
    win_hab = 0x4A;
    return win_hab;
}

// WinTerminate: the desktop stays for the process; the anchor block is done.
BOOL WinTerminate(HAB hab)
{
    if (!hab || hab != win_hab) {
        win_set_error(PMERR_INVALID_HAB);
        return FALSE;
    }
    return TRUE;
}

// WinSetFocus: the window keys go to; 0 for none.
BOOL WinSetFocus(HWND, HWND hwndFocus)
{
    if (hwndFocus && !win_from_hwnd(hwndFocus)) return FALSE;
    focus = hwndFocus;
    return TRUE;
}

// WinQueryFocus: the focus window, or 0 once it has been destroyed.
HWND WinQueryFocus(HWND)
{
    if (focus && !win_from_hwnd_quiet(focus)) focus = 0;
    return focus;
}

// WinQueryActiveWindow: the frame (or dialog) the desktop shows as active.
HWND WinQueryActiveWindow(HWND)
{
    if (win_native && win_native->active_window)
        if (HWND h = win_native->active_window()) return h;
    return win_frame_of(WinQueryFocus(HWND_DESKTOP));
}
