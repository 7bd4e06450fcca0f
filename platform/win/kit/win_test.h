// Test-only entry points of the window system: input through the desktop's event paths, drops,
// read-back of window images and menus. Not for program code.
#pragma once

#include "platform/win.h"

// Handles everything pending: the desktop's events, timers, repaints and the messages queued
// for windows (dispatched as a message loop would). Leaves a queued WM_QUIT in the queue and
// returns TRUE when one is there.
BOOL win_test_process(void);
// Like win_test_process, for at least msec milliseconds.
BOOL win_test_process_for(ULONG msec);

// Called first thing in a window procedure: TRUE when the message was posted (dispatched from
// the queue), FALSE when it was sent. Reading it clears it.
BOOL win_test_posted(void);

// Mouse input at PM coordinates of hwnd (origin lower left), delivered as the desktop would:
// press, release, move, double click. button is 1 (left) or 2 (right).
BOOL win_test_move(HWND hwnd, LONG x, LONG y);
BOOL win_test_click(HWND hwnd, LONG x, LONG y, ULONG button);
BOOL win_test_double_click(HWND hwnd, LONG x, LONG y, ULONG button);
// Press at (x0, y0), move to (x1, y1), release there.
BOOL win_test_drag(HWND hwnd, LONG x0, LONG y0, LONG x1, LONG y1, ULONG button);

// A key to an open popup menu or the window that has the focus, or to hwnd when given: vk a
// VK_ key or 0, ch a character or 0, kc the modifiers KC_CTRL, KC_ALT, KC_SHIFT.
BOOL win_test_key(HWND hwnd, ULONG vk, ULONG ch, ULONG kc);

// Drops as from a palette: a colour (as application/x-color, or as the text "#RRGGBB" when
// fAsText), with Ctrl held when fCtrl; a font name in PM's form ("10.Helv"). At x, y of hwnd.
BOOL win_test_drop_color(HWND hwnd, LONG x, LONG y, ULONG rgb, BOOL fCtrl, BOOL fAsText);
BOOL win_test_drop_font(HWND hwnd, LONG x, LONG y, PCSZ pszFont);
// A change of the desktop's colour scheme, as the desktop announces it.
BOOL win_test_theme_change(HWND hwnd);

// How many windows hold a list of entries for screen readers (WinSetAccessibleItems).
ULONG win_test_accessible_lists(void);

// The colour 0x00RRGGBB of a pixel of the window as shown (x, y in PM coordinates of hwnd,
// which may be a frame, its title bar, menu bar or client); -1 outside.
LONG win_test_pixel(HWND hwnd, LONG x, LONG y);
// The whole window as shown: its size, and with a buffer of cx * cy values its pixels
// 0x00RRGGBB, the bottom row first (PM order: index y * cx + x).
BOOL win_test_image(HWND hwnd, LONG* pcx, LONG* pcy, ULONG* pbuf, ULONG cbuf);
// Saves the window as shown (a frame with title bar, menu and client, or one of its parts) as
// a PNG file; the hwnd of win_test_popup saves the popup menu now shown.
BOOL win_test_save_png(HWND hwnd, PCSZ pszFile);

// Menus: the number of rows of a menu bar; the rectangle of an item in PM coordinates of the
// menu window; whether an item is there.
LONG win_test_menu_rows(HWND hwndMenu);
BOOL win_test_menu_item_rect(HWND hwndMenu, ULONG id, RECTL* prcl);
// The popup menu now shown: its window (0 when none) and its screen rectangle (PM).
HWND win_test_popup(RECTL* prclScreen);
// The screen rectangle (PM) of an item of the popup menu now shown.
BOOL win_test_popup_item_rect(ULONG id, RECTL* prclScreen);
// Chooses an item of the popup menu now shown with the mouse, as a user would.
BOOL win_test_popup_choose(ULONG id);

// Message boxes: answers the next box by pressing the button of the given MBID_ once it shows.
void win_test_answer_msgbox(ULONG mbid);
// Text, caption, style and the button captions (joined by '|') of the last box shown.
BOOL win_test_last_msgbox(PSZ pszText, ULONG cchText, PSZ pszCaption, ULONG cchCaption,
                          ULONG* pflStyle, PSZ pszButtons, ULONG cchButtons);
// Whether the window accepts input now (a message box disables its owner).
BOOL win_test_is_enabled(HWND hwnd);

// Where the mouse pointer is put (screen, PM) and the pointer shape shown over our windows.
BOOL win_test_set_pointer_pos(LONG x, LONG y);
HPOINTER win_test_shown_pointer(void);
// The hot spot of a pointer (x from the left, y from the bottom) and a pixel of its image.
BOOL win_test_pointer_hotspot(HPOINTER hptr, POINTL* pptl);
// The mouse cursor the desktop shows over a window: SPTR_ARROW, SPTR_WAIT, ... for a system
// shape, 0 for an image (its hot spot in *pptlHot, y from the bottom), -1 when unknown.
LONG win_test_cursor(HWND hwnd, POINTL* pptlHot);
LONG win_test_pointer_pixel(HPOINTER hptr, LONG x, LONG y);

// What the desktop knows of a frame: its window title (the task list entry), whether it has an
// icon, whether it is shown minimised or maximised.
BOOL win_test_frame_title(HWND hwndFrame, PSZ pszTitle, ULONG cch);
BOOL win_test_frame_has_icon(HWND hwndFrame);
// Beeps sounded so far on the window thread.
ULONG win_test_beep_count(void);
// The close request of the desktop (as from a window manager's close button).
BOOL win_test_close_request(HWND hwndFrame);
// The desktop gives the frame a new size (as after the user dragged a border).
BOOL win_test_desktop_resize(HWND hwndFrame, LONG cx, LONG cy);
// Presses a title-bar button of a frame: SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE.
BOOL win_test_titlebar_button(HWND hwndFrame, ULONG sc);
