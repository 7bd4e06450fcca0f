// Dialogs from templates: layout in dialog units, WM_INITDLG, the modal loop, the default dialog
// procedure and the helpers that address a dialog's items by id.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/win/dlg_private.h"

namespace {

// The state of every dialog and control; a record goes with WM_DESTROY, and the records of
// windows that went without one are swept when the next dialog is made.
std::map<HWND, std::unique_ptr<DlgData>> records;

void sweep_records()
{
    for (auto it = records.begin(); it != records.end();)
        it = win_from_hwnd_quiet(it->first) ? std::next(it) : records.erase(it);
}

LONG screen_size(bool height)
{
    LONG cx = 1024, cy = 768;
    if (win_native) win_native->screen_size(&cx, &cy);
    return height ? cy : cx;
}

// Character width and line height of the template's font: a dialog unit is a quarter of the
// one across and an eighth of the other up.
void template_units(const PMDLGTEMPLATE* t, LONG* cw, LONG* ch)
{
    const char* font = DLG_DEFAULT_FONT;
    for (ULONG i = 0; i < t->cpresparams; i++)
        if (t->presparams[i].id == PP_FONTNAMESIZE && t->presparams[i].text)
            font = t->presparams[i].text;
    *cw = 6, *ch = 14;
    if (const WinDlgNative* n = dlg_native()) n->font_units(font, cw, ch);
    *cw = std::max<LONG>(*cw, 1);
    *ch = std::max<LONG>(*ch, 1);
}

// A top-level dialog is placed relative to its owner's frame and kept on the screen.
void place_top_level(WinWindow* w, HWND owner, LONG x, LONG y)
{
    POINTL origin{0, 0};
    HWND frame = win_frame_of(owner);
    if (!frame) frame = dlg_top_dialog(owner);
    if (frame) WinMapWindowPoints(frame, HWND_DESKTOP, &origin, 1);
    x += origin.x, y += origin.y;
    // The desktop adds its title bar above the dialog's own area.
    LONG title = win_native ? win_native->titlebar_height : 20;
    x = std::max<LONG>(0, std::min(x, screen_size(false) - w->cx));
    y = std::max<LONG>(0, std::min(y, screen_size(true) - w->cy - title));
    std::lock_guard<std::mutex> g(win_lock);
    w->x = x, w->y = y;
}

HWND first_tab_stop(WinWindow* dlg)
{
    for (HWND k : dlg->children)
        if (WinWindow* c = win_from_hwnd_quiet(k); c && (c->style & WS_TABSTOP) && c->enabled)
            return k;
    return 0;
}

HWND default_button(WinWindow* dlg)
{
    for (HWND k : dlg->children) {
        WinWindow* c = win_from_hwnd_quiet(k);
        DlgData* d = dlg_data(k);
        if (c && d && d->type == DK_BUTTON && (c->style & 0x000F) == BS_PUSHBUTTON &&
            (c->style & BS_DEFAULT))
            return k;
    }
    return 0;
}

}  // namespace

const WinDlgNative* dlg_native(void)
{
    return win_native ? winqt_dlg_table() : nullptr;
}

DlgData* dlg_data(HWND hwnd)
{
    auto it = records.find(hwnd);
    if (it == records.end() || !win_from_hwnd_quiet(hwnd)) return nullptr;
    return it->second.get();
}

DlgData* dlg_new_data(HWND hwnd, DlgType type)
{
    auto d = std::make_unique<DlgData>();
    d->type = type;
    DlgData* p = d.get();
    records[hwnd] = std::move(d);
    return p;
}

void dlg_forget(HWND hwnd)
{
    auto it = records.find(hwnd);
    if (it == records.end()) return;
    if (it->second->done) *it->second->done = true;  // a modal loop must not outlive its dialog
    records.erase(it);
}

HWND dlg_top_dialog(HWND hwnd)
{
    for (WinWindow* w = win_from_hwnd_quiet(hwnd); w; w = win_from_hwnd_quiet(w->parent)) {
        DlgData* d = dlg_data(w->hwnd);
        if (d && d->type == DK_DIALOG && (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT))
            return w->hwnd;
    }
    return 0;
}

// WinLoadDlg: the dialog and its controls from the template; WM_INITDLG reaches the procedure
// before the call returns. A child dialog (a notebook page) lies inside its parent.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg,
                PVOID pCreateParams)
{
    const PMDLGTEMPLATE* t = WinQueryDlgTemplate(idDlg);
    if (!t) {
        win_set_error(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    if (!win_is_gui_thread()) {
        win_set_error(PMERR_NOT_ON_WINDOW_THREAD);
        return 0;
    }
    if (hwndParent != HWND_DESKTOP && hwndParent != HWND_OBJECT && !win_from_hwnd(hwndParent))
        return 0;
    sweep_records();
    WinWindow* w =
        win_create(WK_CONTROL, WC_FRAME, hwndParent, hwndOwner, t->id, t->style & ~WS_VISIBLE);
    HWND h = w->hwnd;
    w->proc = pfnDlgProc ? pfnDlgProc : WinDefDlgProc;
    w->text = t->text ? WinQueryText(t->text) : "";
    DlgData* d = dlg_new_data(h, DK_DIALOG);
    d->fcf = t->flFrame;
    dlg_copy_presparams(w, t->presparams, t->cpresparams);
    LONG cw, ch;
    template_units(t, &cw, &ch);
    {
        std::lock_guard<std::mutex> g(win_lock);
        w->cx = t->cx * cw / 4, w->cy = t->cy * ch / 8;
        w->x = t->x * cw / 4, w->y = t->y * ch / 8;
    }
    if (hwndParent == HWND_DESKTOP) place_top_level(w, hwndOwner, w->x, w->y);
    if (const WinDlgNative* n = dlg_native()) n->dialog_create(w);
    for (ULONG i = 0; i < t->ccontrols; i++) {
        const PMCONTROLDEF& c = t->controls[i];
        dlg_create_control(w, &c, c.x * cw / 4, c.y * ch / 8, c.cx * cw / 4, c.cy * ch / 8);
    }
    HWND focus = first_tab_stop(w);
    MRESULT r = win_call(h, WM_INITDLG, (MPARAM)(uintptr_t)focus, pCreateParams);
    if (!win_from_hwnd_quiet(h)) return 0;
    // FALSE: the dialog left the focus to the platform, which gives it the first tab stop.
    if (!LONGFROMMR(r) && focus && win_from_hwnd_quiet(focus)) WinSetFocus(HWND_DESKTOP, focus);
    if (t->style & WS_VISIBLE) WinShowWindow(h, TRUE);
    return win_from_hwnd_quiet(h) ? h : 0;
}

// WinProcessDlg: shows the dialog and runs a modal loop until WinDismissDlg; the owner's frame
// takes no input meanwhile, while posted messages of every window are still handled.
ULONG WinProcessDlg(HWND hwndDlg)
{
    DlgData* d = dlg_data(hwndDlg);
    if (!d || d->type != DK_DIALOG) {
        win_set_error(PMERR_INVALID_HWND);
        return DID_ERROR;
    }
    WinWindow* w = win_from_hwnd_quiet(hwndDlg);
    HWND owner = w->owner;
    HWND frame = win_frame_of(owner);
    if (!frame && owner != HWND_DESKTOP && win_from_hwnd_quiet(owner)) frame = owner;
    bool disabled = frame && WinIsWindowEnabled(frame);
    if (disabled) WinEnableWindow(frame, FALSE);

    bool done = false;
    d->dismissed = false;
    d->done = &done;
    d->result = DID_ERROR;
    WinShowWindow(hwndDlg, TRUE);
    const WinDlgNative* n = dlg_native();
    if (HWND f = WinQueryFocus(HWND_DESKTOP); n && f && dlg_top_dialog(f) == hwndDlg)
        if (WinWindow* fw = win_from_hwnd_quiet(f)) n->set_focus(fw);
    if (n && n->modal_start) n->modal_start(w);
    if (n) win_modal_loop(&done);  // without a desktop nothing could ever end it

    ULONG result = DID_ERROR;
    if (DlgData* again = dlg_data(hwndDlg)) {
        result = again->result;
        again->done = nullptr;
    }
    if (disabled && win_from_hwnd_quiet(frame)) WinEnableWindow(frame, TRUE);
    return result;
}

// WinDlgBox: load, run modally, destroy; the result WinDismissDlg was given.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams)
{
    HWND h = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!h) return DID_ERROR;
    ULONG r = WinProcessDlg(h);
    if (win_from_hwnd_quiet(h)) WinDestroyWindow(h);
    return r;
}

// WinDismissDlg: hides the dialog and ends its modal loop with the result.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    DlgData* d = dlg_data(hwndDlg);
    if (!d || d->type != DK_DIALOG) {
        win_set_error(PMERR_INVALID_HWND);
        return FALSE;
    }
    d->result = usResult;
    d->dismissed = true;
    if (d->done) *d->done = true;
    WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

// WinDefDlgProc: push buttons' commands end the dialog; Enter presses the default button, Esc
// is command DID_CANCEL; a page passes the keys it leaves to the dialog that holds it.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinWindow* w = win_from_hwnd_quiet(hwndDlg);
    if (!w) return nullptr;
    const WinDlgNative* n = dlg_native();
    bool top = w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT;
    switch (msg) {
        case WM_INITDLG:
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CLOSE:
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                       MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return nullptr;
        case WM_SYSCOMMAND:
            if (SHORT1FROMMP(mp1) == SC_CLOSE) WinPostMsg(hwndDlg, WM_CLOSE, MPVOID, MPVOID);
            return nullptr;
        case WM_CHAR: {
            ULONG fs = LONGFROMMP(mp1) & 0xFFFF;
            USHORT vk = SHORT2FROMMP(mp2);
            if (fs & KC_KEYUP || !(fs & KC_VIRTUALKEY)) return MRFROMLONG(FALSE);
            if (!top) return w->owner ? win_call(w->owner, msg, mp1, mp2) : MRFROMLONG(FALSE);
            if (vk == VK_ENTER || vk == VK_NEWLINE) {
                if (HWND b = default_button(w)) {
                    WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(WinQueryWindowUShort(b, QWS_ID)),
                               MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
                    return MRFROMLONG(TRUE);
                }
            } else if (vk == VK_ESC) {
                WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                           MPFROM2SHORT(CMDSRC_OTHER, FALSE));
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
        }
        case WM_SHOW:
            if (n) n->show(w, SHORT1FROMMP(mp1) != 0);
            return nullptr;
        case WM_ENABLE:
            if (n) n->enable(w);
            return nullptr;
        case WM_PRESPARAMCHANGED:
            if (n) n->control_changed(w);
            return nullptr;
        case WM_DESTROY:
            dlg_forget(hwndDlg);
            return nullptr;
    }
    return nullptr;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSetWindowText(h, pszText) : FALSE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer)
{
    HWND h = WinWindowFromID(hwndDlg, idItem);
    if (!h) {
        if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = 0;
        return 0;
    }
    return (ULONG)WinQueryWindowText(h, cchBufferMax, pchBuffer);
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSendMsg(h, msg, mp1, mp2) : nullptr;
}
