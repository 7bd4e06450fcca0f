// Mouse and keyboard input: clicks as PM counts them, WM_MOUSEMOVE in PM coordinates,
// accelerators, menu mnemonics and WM_CHAR.
#include <cstdlib>

#include "platform/win/win_private.h"

namespace {

// Turns the desktop's mouse and key events into queued PM messages. For the mouse, a Press per
// button remembers where and in which window it went down, so that a release can be followed by a
// click. Keys are offered in turn to the frame's accelerators, F10 and the menu mnemonics, and
// become WM_CHAR only when none of these takes them.
struct Press {
    HWND hwnd = 0;
    LONG x = 0, y = 0;
    bool down = false;
    bool dragged = false;
    bool after_double = false;  // the release that ends a double click is no click
};
// Indexed by button number, like the message tables; entry 0 belongs to no button.
Press press[3];

const ULONG down_msg[3] = {0, WM_BUTTON1DOWN, WM_BUTTON2DOWN};
const ULONG up_msg[3] = {0, WM_BUTTON1UP, WM_BUTTON2UP};
const ULONG dbl_msg[3] = {0, WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK};
const ULONG click_msg[3] = {0, WM_BUTTON1CLICK, WM_BUTTON2CLICK};

MPARAM point(LONG x, LONG y)
{
    return MPFROM2SHORT((SHORT)x, (SHORT)y);
}

}  // namespace

void win_input_mouse(HWND hwnd, WinMouseEvent ev, ULONG button, LONG x, LONG y, LONG drag_dist)
{
    if (!win_from_hwnd_quiet(hwnd)) return;
    if (ev == WME_MOVE) {
        // One step of drag_dist on either axis is enough, and moving back does not undo it.
        for (Press& p : press)
            if (p.down && (labs(x - p.x) >= drag_dist || labs(y - p.y) >= drag_dist))
                p.dragged = true;
        win_queue_post(hwnd, WM_MOUSEMOVE, point(x, y), nullptr);
        return;
    }
    if (button < 1 || button > 2) return;
    Press& p = press[button];
    switch (ev) {
        case WME_DOWN:
            p = Press{hwnd, x, y, true, false, false};
            win_queue_post(hwnd, down_msg[button], point(x, y), nullptr);
            break;
        case WME_DBLCLK:
            p = Press{hwnd, x, y, true, false, true};
            win_queue_post(hwnd, dbl_msg[button], point(x, y), nullptr);
            break;
        case WME_UP: {
            // The release goes to the window that got the press, even when the pointer is over
            // another one.
            HWND target = p.down ? p.hwnd : hwnd;
            win_queue_post(target, up_msg[button], point(x, y), nullptr);
            // The click carries the place of the press, not of the release. A double click thus
            // gives down, up, click, double click, up.
            if (p.down && !p.dragged && !p.after_double && target == hwnd)
                win_queue_post(hwnd, click_msg[button], point(p.x, p.y), nullptr);
            p = Press{};
            break;
        }
        case WME_MOVE:
            break;
    }
}

void win_input_key(HWND hwnd, ULONG vk, ULONG ch, ULONG kc)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return;
    HWND frame = win_frame_of(hwnd);
    // A disabled frame runs no commands, yet the key still reaches hwnd as WM_CHAR.
    if (WinWindow* f = win_from_hwnd_quiet(frame); f && f->enabled) {
        if (ULONG cmd = win_accel_match(WinQueryAccelTemplate(f->accel_id), vk, ch, kc)) {
            win_queue_post(frame, WM_COMMAND, MPFROMSHORT(cmd),
                           MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return;
        }
        HWND bar = WinWindowFromID(frame, FID_MENU);
        if (bar && vk == VK_F10 && !(kc & (KC_CTRL | KC_ALT | KC_SHIFT))) {
            if (win_native && win_native->menu_key) win_native->menu_key(f, 0);
            return;
        }
        if (bar && (kc & KC_ALT) && !(kc & KC_CTRL) && ch) {
            // A mnemonic opens a submenu or runs the command at once; a character without a match
            // goes on to WM_CHAR.
            if (USHORT id = win_menu_mnemonic(bar, (char)ch)) {
                WinMenuItem* it = win_menu_find(bar, id, false, nullptr);
                if (it && it->submenu) {
                    if (win_native && win_native->menu_key) win_native->menu_key(f, id);
                } else {
                    win_menu_command(bar, id);
                }
                return;
            }
        }
    }
    // The flags tell the receiver which half of mp2 counts; the 1 above the low word is the repeat
    // count.
    ULONG fs = kc | (ch ? KC_CHAR : 0) | (vk ? KC_VIRTUALKEY : 0);
    win_queue_post(hwnd, WM_CHAR, MPFROMLONG(fs | (1u << 16)), MPFROM2SHORT(ch, vk));
}
