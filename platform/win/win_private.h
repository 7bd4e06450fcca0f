// What the topics of the window system share: window records, the queue, the native table.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win.h"

struct GpiSurface;

// What a window is, beyond its class: the parts of a frame are drawn by the native side.
enum WinKind {
    WK_PLAIN,  // a window of a registered class (a client) or an object window
    WK_FRAME,
    WK_TITLEBAR,
    WK_SYSMENU,
    WK_MINMAX,
    WK_MENU,     // a menu bar, a popup menu or a submenu
    WK_CONTROL,  // a dialog control (dialog code)
};

struct WinMenuItem {
    USHORT id;
    USHORT style;
    USHORT attribute;
    std::string text;  // UTF-8, '~' before the mnemonic, "\t" before the accelerator text
    HWND submenu;      // a WK_MENU window or 0
};

struct WinWindow {
    HWND hwnd = 0;
    WinKind kind = WK_PLAIN;
    std::string cls;       // class name
    PFNWP proc = nullptr;  // the front of the procedure chain
    ULONG class_style = 0;
    ULONG style = 0;  // WS_ and class style bits
    ULONG id = 0;
    HWND parent = 0;  // HWND_DESKTOP, HWND_OBJECT or a window
    HWND owner = 0;
    std::vector<HWND> children;  // bottom first
    std::string text;
    // Position relative to the parent, PM coordinates; written on the window thread, read by
    // any thread under win_lock.
    LONG x = 0, y = 0, cx = 0, cy = 0;
    bool visible = false;
    bool enabled = true;
    bool minimized = false, maximized = false;
    LONG xrestore = 0, yrestore = 0, cxrestore = 0, cyrestore = 0;
    std::vector<unsigned char> words;  // class window data
    std::map<ULONG, std::vector<unsigned char>> presparams;
    bool invalid = false;  // WM_PAINT pending
    bool destroying = false;
    std::shared_ptr<GpiSurface> surface;  // windows that show their own picture
    // Frames.
    ULONG fcf = 0;
    ULONG accel_id = 0;  // accelerator table of the frame, 0 none
    HPOINTER icon = 0;
    // Menus.
    std::vector<WinMenuItem> items;
    // Where the native side keeps its object.
    void* native = nullptr;
    // Dialog code may keep its state here.
    void* dlg = nullptr;
};

// Guards the window table and the fields other threads read (sizes, surfaces).
extern std::mutex win_lock;

// ---- window.cpp ----
// The record of a live window, or nullptr (and the error PMERR_INVALID_HWND). Window thread,
// or any thread holding win_lock.
WinWindow* win_from_hwnd(HWND hwnd);
WinWindow* win_from_hwnd_quiet(HWND hwnd);
WinWindow* win_create(WinKind kind, PCSZ cls, HWND parent, HWND owner, ULONG id, ULONG style);
// Procedure call through the chain's front; the window may be gone afterwards.
MRESULT win_call(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool posted = false);
// The calling thread becomes the window thread (WinInitialize).
void win_set_gui_thread();
bool win_is_gui_thread();
// The queue hands a timer's WM_TIMER to its window: the timer may post the next one.
void win_timer_taken(HWND hwnd, ULONG id);
HWND win_frame_of(HWND hwnd);
// All live windows (window thread).
std::vector<HWND> win_all();

// ---- queue.cpp ----
// Queues an input message for the window thread (the window thread only).
void win_queue_post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Wakes the window thread's loop after something it must look at.
void win_queue_wake();
// Drops queued messages of a destroyed window.
void win_queue_forget(HWND hwnd);
// Dispatches every message queued now (WM_QUIT stays); returns how many.
int win_queue_dispatch_pending();
bool win_queue_has_quit();
// A modal loop: dispatches queued messages (WM_QUIT stays queued) until *done.
void win_modal_loop(const bool* done);
extern HAB win_hab;
// Set while WinDispatchMsg hands a queued message to its procedure.
extern thread_local bool win_posted_call;

// ---- error.cpp ----
void win_set_error(ERRORID id);

// ---- frame.cpp ----
MRESULT win_frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT win_titlebar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Places title bar, menu bar and client inside the frame (sizes in pixels from the native side).
void win_frame_layout(WinWindow* frame);
// Sets a window's position and size (PM, relative to its parent) as the native side reports.
void win_native_moved(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy);
void win_native_state(HWND frame, bool minimized, bool maximized);

// ---- paint.cpp ----
// The window (a client) needs WM_PAINT: exposure or resize.
void win_invalidate(HWND hwnd);
// The next window with a pending WM_PAINT, or 0.
HWND win_next_invalid();
void win_validate(HWND hwnd);
// Makes the surface of a window fit its size.
void win_surface_fit(WinWindow* w);

// ---- prespar.cpp ----
// Sets a presentation parameter as a drop does: value and WM_PRESPARAMCHANGED.
BOOL win_prespar_set(HWND hwnd, ULONG id, const void* p, ULONG cb);
// The RGB value of a colour parameter found along the owner chain, or -1.
LONG win_prespar_rgb(HWND hwnd, ULONG id, bool inherit);
std::string win_prespar_text(HWND hwnd, ULONG id, bool inherit);

// ---- accel.cpp ----
// The command of the accelerator table entry a key matches, or 0.
ULONG win_accel_match(const PMACCELTABLE* table, ULONG vk, ULONG ch, ULONG kc);

// ---- menu.cpp ----
MRESULT win_menu_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND win_menu_from_template(const PMMENUTEMPLATE* t, HWND owner, HWND parent, ULONG id);
// The item of a menu (searching submenus when deep) and the menu that holds it.
WinMenuItem* win_menu_find(HWND menu, USHORT id, bool deep, HWND* pholder);
// The number of rows of a menu bar: one, plus one for each MIS_BREAK after the first item.
LONG win_menu_break_rows(const WinWindow* menu);
// The text shown: '~' marks the mnemonic ("~~" is a tilde); the part before "\t" and after it.
void win_menu_split_text(const std::string& text, std::string* label, std::string* accel,
                         char* mnemonic);
// A command item of a menu was chosen: WM_COMMAND to the owner of its top menu.
void win_menu_command(HWND menu, USHORT id);
// Turns a mnemonic key of a menu bar into the item it opens or runs (0 none).
USHORT win_menu_mnemonic(HWND menu, char ch);

// ---- input.cpp ----
// Mouse input of a window as the native side reports it (PM coordinates of the window).
enum WinMouseEvent { WME_DOWN, WME_UP, WME_DBLCLK, WME_MOVE };
void win_input_mouse(HWND hwnd, WinMouseEvent ev, ULONG button, LONG x, LONG y, LONG drag_dist);
// A key pressed in a frame's window: accelerators first, then WM_CHAR to the focus.
void win_input_key(HWND hwnd, ULONG vk, ULONG ch, ULONG kc);

// ---- dragdrop.cpp ----
enum WinDropKind { WD_COLOR, WD_FONT };
// Applies a drop of a colour or a font name on a window.
BOOL win_drop(HWND hwnd, WinDropKind kind, ULONG rgb, const std::string& font, bool ctrl);
// A text dropped: "#RRGGBB" is a colour, "size.face" a font; FALSE otherwise.
bool win_drop_parse_text(const std::string& text, WinDropKind* kind, ULONG* rgb, std::string* font);

// ---- resource.cpp ----
const PMPOINTERDEF* win_res_pointer(ULONG id);
const PMICONDEF* win_res_icon(ULONG id);

// ---- pointer.cpp ----
// A pointer or icon: 32 x 32 pixels 0xAARRGGBB, top row first, or PNG bytes (icons).
struct WinPointer {
    LONG sys = 0;  // SPTR_ id of a system pointer, else 0
    std::vector<ULONG> pixels;
    LONG xhot = 0, yhot = 0;  // from the left and from the bottom
    const unsigned char* png = nullptr;
    ULONG cbpng = 0;
};
const WinPointer* win_pointer(HPOINTER h);
// An icon of the resource table as a pointer handle (0 when missing).
HPOINTER win_icon_load(ULONG id);
HPOINTER win_shown_pointer();

// ---- msgbox.cpp ----
// The button set of a style and the answer of a box in no-wait mode.
void win_msgbox_buttons(ULONG style, std::vector<ULONG>* ids);
const char* win_msgbox_button_text(ULONG mbid);
ULONG win_msgbox_nowait_answer(ULONG style);
// Whether WinSetNoWait has put message boxes in no-wait mode (batch runs).
bool win_no_wait();

// ---- the native side (win/qt) -----------------------------------------------------------

// What the window semantics ask of the desktop. Installed by WinInitialize; without it
// (window semantics alone) windows have no picture on screen.
struct WinNative {
    bool (*start)(void);  // the desktop is there (FALSE: no display)
    void (*process)(bool wait);
    void (*wake)(void);
    void (*frame_create)(WinWindow* frame);
    void (*window_created)(WinWindow* w);  // a child of a frame (the client) or of a dialog
    void (*window_moved)(WinWindow* w);    // a child's rectangle changed
    void (*window_destroy)(WinWindow* w);
    void (*window_gone)(HWND hwnd);           // no longer a window: what was kept for it goes
    void (*frame_changed)(WinWindow* frame);  // title, icon, menu, presentation parameters
    void (*frame_place)(WinWindow* frame, ULONG swp);  // position/size/visibility/state
    void (*window_repaint)(WinWindow* w);              // the native picture of a frame part changed
    void (*sys_move_size)(WinWindow* frame, bool size);  // the desktop's move or resize
    LONG (*menu_bar_rows)(WinWindow* menu, LONG width);
    void (*menu_key)(WinWindow* frame, USHORT id);  // F10/Alt (id 0) or a mnemonic's submenu
    BOOL (*popup)(WinWindow* menu, HWND owner, LONG x, LONG y, ULONG id, ULONG fs);
    ULONG (*message_box)(HWND owner, PCSZ text, PCSZ caption, ULONG style);
    void (*set_pointer)(HPOINTER hptr);
    void (*beep)(ULONG freq, ULONG msec);
    void (*screen_size)(LONG* cx, LONG* cy);
    void (*exit)(ULONG code);
    HWND (*active_window)(void);  // the frame or dialog the desktop has made active, or 0
    LONG titlebar_height;
    LONG menu_row_height;
    LONG border;
};
extern const WinNative* win_native;
extern double win_dpr;  // the screen's pixel ratio for new surfaces
const WinNative* winqt_table(void);
