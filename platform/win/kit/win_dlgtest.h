// Test-only entry points for dialogs: answering modal dialogs and message boxes, and driving
// controls through the desktop's input paths. Not for program code.
#pragma once

#include "platform/win.h"

// Called each time a modal dialog's loop starts (after WM_INITDLG, the dialog shown), from
// inside that loop; the test acts on the dialog there. NULL clears it.
typedef void (*PFNDLGTEST)(HWND hwndDlg, ULONG idDlg, void* ctx);
void win_dlgtest_on_dialog(PFNDLGTEST fn, void* ctx);
// The innermost dialog running modally now, or 0.
HWND win_dlgtest_active_dialog(void);

// Message boxes are answered in turn with these MBID_ values as they show (also boxes shown
// before a dialog's loop starts, as from WM_INITDLG); a box beyond the list gets its first
// button. Every box answered is recorded.
void win_dlgtest_answer_boxes(const ULONG* mbids, ULONG count);
ULONG win_dlgtest_box_count(void);
// Text and caption of the i-th box answered since the last win_dlgtest_answer_boxes.
BOOL win_dlgtest_box(ULONG i, PSZ pszText, ULONG cchText, PSZ pszCaption, ULONG cchCaption);

// A key to a control (it gets the focus first): VK_NEWLINE, VK_ESC, VK_TAB, VK_BACKTAB,
// VK_DOWN, VK_UP, VK_HOME, VK_END, VK_DELETE, VK_BACKSPACE, VK_SPACE, VK_PAGEUP, VK_PAGEDOWN,
// VK_CONTEXTMENU, VK_F10; kc KC_SHIFT, KC_CTRL.
BOOL win_dlgtest_key(HWND hwndCtl, ULONG vk, ULONG kc);
// Types UTF-8 text into the control that has the focus (hwndCtl gets it first when given).
BOOL win_dlgtest_type(HWND hwndCtl, PCSZ pszText);
// Gives a control the focus as a click into it would (0: nothing); the window with the focus.
BOOL win_dlgtest_focus(HWND hwndCtl);
HWND win_dlgtest_focused(void);
// The rectangle (PM, in the control's coordinates) of a list item, a combination box's list
// item, or a notebook's tab (index in notebook order); FALSE when not shown.
BOOL win_dlgtest_item_rect(HWND hwndCtl, LONG index, RECTL* prcl);
// The text a control shows now (entry field, button, static text, selected list item).
BOOL win_dlgtest_shown_text(HWND hwndCtl, PSZ pszText, ULONG cch);
// Whether a control's widget is on the screen now (its dialog and page shown).
BOOL win_dlgtest_visible(HWND hwndCtl);
// Whether the desktop shows a close button on the dialog.
BOOL win_dlgtest_has_close_button(HWND hwndDlg);
// Chooses an item of a drop-down list with the cursor keys, as a user would.
BOOL win_dlgtest_choose(HWND hwndCombo, LONG index);
