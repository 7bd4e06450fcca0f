// What dialogs and controls share: the state of each control, dialog units, the native table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_private.h"

enum DlgType { DK_DIALOG, DK_STATIC, DK_BUTTON, DK_ENTRY, DK_LIST, DK_COMBO, DK_NOTEBOOK };

struct DlgPage {
    ULONG id;
    ULONG style;  // BKA_ flags of the page
    std::string tab;
    std::string status;
    HWND window = 0;
};

// The state of a dialog window or a control, kept in WinWindow::dlg.
struct DlgData {
    DlgType type = DK_DIALOG;
    // Dialogs.
    ULONG fcf = 0;           // FCF_TITLEBAR, FCF_SYSMENU of the template
    bool dismissed = false;  // WinDismissDlg was called
    ULONG result = DID_ERROR;
    bool* done = nullptr;  // the flag of the modal loop running the dialog
    // Buttons: the state BM_QUERYCHECK reports.
    ULONG check = 0;
    // Entry fields: the longest text in bytes (0: no limit).
    ULONG text_limit = 0;
    // Lists and the list of a combination box.
    std::vector<std::string> items;
    uint64_t items_changes = 0;  // counts every change of the items, for the widget to follow
    LONG selection = LIT_NONE;
    // Notebooks.
    std::vector<DlgPage> pages;
    ULONG next_page_id = 1;
    ULONG current_page = 0;  // id of the page shown, 0 none
    LONG major_cx = 0, major_cy = 0, minor_cx = 0, minor_cy = 0, button_cx = 0, button_cy = 0;
};

// The record of a dialog or control (nullptr for other windows); made with the window, gone
// with its WM_DESTROY.
DlgData* dlg_data(HWND hwnd);
DlgData* dlg_new_data(HWND hwnd, DlgType type);
void dlg_forget(HWND hwnd);
// The top-level dialog a window belongs to (itself when it is one), 0 when none.
HWND dlg_top_dialog(HWND hwnd);

// ---- controls.cpp ----
// Creates the control of a template line inside the dialog (pixel rectangle given).
HWND dlg_create_control(WinWindow* dlg, const PMCONTROLDEF* c, LONG x, LONG y, LONG cx, LONG cy);
// Tells the widget that the control's state changed.
void dlg_ctl_changed(HWND hwnd);
// What every control does with the messages it leaves: showing, enabling, colours, its end.
MRESULT dlg_ctl_common(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// A radio button of a group that starts with a tab stop takes the Tab key when it is the
// one set, or the first when none is.
bool dlg_radio_takes_tab(HWND hwnd);
// ---- notebook.cpp ----
PFNWP dlg_notebook_proc(void);
// The presentation parameters of a template line: a colour's 4 bytes, a text with its NUL.
void dlg_copy_presparams(WinWindow* w, const PMPRESPARAMDEF* pp, ULONG count);
// A colour presentation parameter of a control or dialog, inherited inside its dialog only
// (a dialog never takes colours from the window that owns it); -1 when none.
LONG dlg_prespar_rgb(HWND hwnd, ULONG id);
std::string dlg_prespar_text(HWND hwnd, ULONG id);

// What the widgets report, in the terms of the controls.
void dlg_ctl_clicked(HWND hwnd);               // a push button pressed, a box toggled
void dlg_ctl_checked(HWND hwnd, ULONG state);  // a check box or radio button shows state
void dlg_ctl_text_edited(HWND hwnd, const std::string& text);  // the user changed the text
void dlg_ctl_focus(HWND hwnd, bool gained);
void dlg_ctl_selected(HWND hwnd, LONG index);  // the user highlighted a list item
void dlg_ctl_enter(HWND hwnd);                 // Enter on a list or a double click
void dlg_ctl_page_shown(HWND hwnd, ULONG page_id);
// A key the widgets leave to the window semantics (Enter, Esc) reaches the control.
void dlg_key(HWND hwnd, ULONG vk);
// Any other key (its virtual key, character and KC_SHIFT/KC_CTRL/KC_ALT) as WM_CHAR; a
// control passes what it leaves to its owner.
void dlg_char(HWND hwnd, ULONG vk, ULONG ch, ULONG kc);
// WM_CONTEXTMENU at (x, y) of the control, from the pointer or the keyboard.
void dlg_context_menu(HWND hwnd, LONG x, LONG y, bool pointer);

// ---- the native side (win/qt) -------------------------------------------------------------

struct WinDlgNative {
    // A dialog window: top-level (parent HWND_DESKTOP) or a child such as a notebook page.
    void (*dialog_create)(WinWindow* dlg);
    void (*control_create)(WinWindow* ctl);
    // The state of a control changed (text, check, items, selection, pages, colours).
    void (*control_changed)(WinWindow* ctl);
    void (*show)(WinWindow* w, bool show);
    void (*place)(WinWindow* w);  // the rectangle changed
    void (*enable)(WinWindow* w);
    void (*set_focus)(WinWindow* w);
    // Average character width and line height of a font, in pixels.
    void (*font_units)(const char* font, LONG* cx_char, LONG* cy_char);
    // The modal loop of a dialog is about to run (tests answer dialogs from here).
    void (*modal_start)(WinWindow* dlg);
};
const WinDlgNative* winqt_dlg_table(void);
// The table when the desktop is there, else nullptr.
const WinDlgNative* dlg_native(void);

// The font dialogs measure their units with when the template names none.
#define DLG_DEFAULT_FONT "9.WarpSans"
