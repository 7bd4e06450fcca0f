// Dialog controls: static text, buttons, entry fields, lists, combination boxes and notebooks,
// their messages, notifications and the presentation parameters they draw with.
#include <algorithm>
#include <iterator>
#include <cstring>

#include "platform/text.h"
#include "platform/win/dlg_private.h"

namespace {

// Keeps the state of dialog controls in two places, the WinWindow (text, style, presentation
// parameters) and the DlgData (check state, items, selection, text limit), and carries changes
// between the program, the native layer and the owner window. Messages reach the procedure that
// proc_of picked when the control was created; it updates that state and calls control_changed so
// the native side can follow. Actions reported through the dlg_ctl_ functions take the other
// direction: they update the same state, then tell the owner through WM_CONTROL or WM_COMMAND.
// Whatever a procedure does not handle itself goes on to dlg_ctl_common.
bool same_class(PCSZ a, PCSZ b)
{
    return a && b && strcmp(a, b) == 0;
}

DlgType type_of(PCSZ cls)
{
    if (same_class(cls, WC_BUTTON)) return DK_BUTTON;
    if (same_class(cls, WC_ENTRYFIELD)) return DK_ENTRY;
    if (same_class(cls, WC_LISTBOX)) return DK_LIST;
    if (same_class(cls, WC_COMBOBOX)) return DK_COMBO;
    if (same_class(cls, WC_NOTEBOOK)) return DK_NOTEBOOK;
    // A null or unknown class name ends up here too, so such a control gets static_proc and only
    // the common handling.
    return DK_STATIC;
}

}  // namespace

// Does nothing when the window is gone or no native layer is installed, so callers can update
// their state without checking for either.
void dlg_ctl_changed(HWND hwnd)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (const WinDlgNative* n = dlg_native(); n && w) n->control_changed(w);
}

USHORT id_of(HWND hwnd)
{
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

// The message is sent, not posted: the owner runs before this returns and may query the control,
// so callers store the new state first. The low half of mp1 is the control's id, the high half the
// notification code. A control without an owner stays silent.
void notify(HWND hwnd, USHORT code)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (w && w->owner)
        WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(id_of(hwnd), code), (MPARAM)(uintptr_t)hwnd);
}

// The cases here end the message; everything else falls through to WinDefWindowProc. Window and
// native layer are tested in each case because either may be missing.
MRESULT dlg_ctl_common(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    const WinDlgNative* n = dlg_native();
    switch (msg) {
        case WM_SHOW:
            if (n && w) n->show(w, SHORT1FROMMP(mp1) != 0);
            return nullptr;
        case WM_ENABLE:
            if (n && w) n->enable(w);
            return nullptr;
        case WM_PRESPARAMCHANGED:
            dlg_ctl_changed(hwnd);
            return nullptr;
        case WM_DESTROY:
            dlg_forget(hwnd);
            return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

void changed(HWND hwnd)
{
    dlg_ctl_changed(hwnd);
}

MRESULT common(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return dlg_ctl_common(hwnd, msg, mp1, mp2);
}

bool is_enter(ULONG msg, MPARAM mp1, MPARAM mp2)
{
    ULONG fs = LONGFROMMP(mp1) & 0xFFFF;
    USHORT vk = SHORT2FROMMP(mp2);
    // The message is tested here as well, so a caller such as list_proc can pass in any message.
    // Key releases are excluded, otherwise one press of Enter would count twice.
    return msg == WM_CHAR && !(fs & KC_KEYUP) && (fs & KC_VIRTUALKEY) &&
           (vk == VK_ENTER || vk == VK_NEWLINE);
}

MRESULT static_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return common(hwnd, msg, mp1, mp2);
}

// The radio buttons of one group: from the nearest WS_GROUP control at or before it to the
// next WS_GROUP control.
std::vector<HWND> radio_group(HWND hwnd)
{
    std::vector<HWND> out;
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    WinWindow* p = w ? win_from_hwnd_quiet(w->parent) : nullptr;
    if (!p) return out;
    auto& kids = p->children;
    auto at = std::find(kids.begin(), kids.end(), hwnd);
    if (at == kids.end()) return out;
    // The walk back starts at the button itself, so one that carries WS_GROUP is the first of its
    // own group. Without any such style before it, the group begins at the parent's first child.
    auto first = at;
    while (first != kids.begin()) {
        WinWindow* c = win_from_hwnd_quiet(*first);
        if (c && (c->style & WS_GROUP)) break;
        --first;
    }
    for (auto it = first; it != kids.end(); ++it) {
        WinWindow* c = win_from_hwnd_quiet(*it);
        if (!c) continue;
        // The first control may carry WS_GROUP itself; only a later one ends the group.
        if (it != first && (c->style & WS_GROUP)) break;
        DlgData* d = dlg_data(*it);
        ULONG kind = c->style & 0x000F;
        // Other controls between the buttons are skipped without ending the group.
        if (d && d->type == DK_BUTTON && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON))
            out.push_back(*it);
    }
    return out;
}

// An unchanged state is not passed on, so setting the same value again causes no native update.
// The state is stored before the native side is told, which lets dlg_ctl_checked recognise a
// report of that same state and ignore it.
void set_check(HWND hwnd, ULONG state)
{
    if (DlgData* d = dlg_data(hwnd); d && d->check != state) {
        d->check = state;
        changed(hwnd);
    }
}

// The common path for BM_CLICK, Enter, the cursor keys and native clicks. A disabled button
// ignores all of them. Button kinds without a case of their own keep their check state and only
// send BN_CLICKED, leaving the change to the owner.
void button_click(HWND hwnd)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    DlgData* d = dlg_data(hwnd);
    if (!w || !d || !w->enabled) return;
    switch (w->style & 0x000F) {
        case BS_PUSHBUTTON:
            // A push button posts its command, so the owner handles it after this call has
            // returned, and it sends no BN_CLICKED.
            WinPostMsg(w->owner, WM_COMMAND, MPFROMSHORT(id_of(hwnd)),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            return;
        case BS_AUTOCHECKBOX:
            // Any nonzero state goes to 0, so a state of 2 becomes 0, not 1.
            set_check(hwnd, d->check ? 0 : 1);
            break;
        case BS_AUTORADIOBUTTON:
            for (HWND r : radio_group(hwnd))
                set_check(r, r == hwnd ? 1 : 0);
            // Which of them the Tab key reaches may have moved.
            for (HWND r : radio_group(hwnd))
                changed(r);
            break;
    }
    notify(hwnd, BN_CLICKED);
}

// The cursor keys move within a group of radio buttons, round its ends; an automatic one is
// set as the focus reaches it.
bool radio_step(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    ULONG fs = LONGFROMMP(mp1) & 0xFFFF;
    USHORT vk = SHORT2FROMMP(mp2);
    if (fs & KC_KEYUP || !(fs & KC_VIRTUALKEY)) return false;
    int step = vk == VK_DOWN || vk == VK_RIGHT ? 1 : vk == VK_UP || vk == VK_LEFT ? -1 : 0;
    std::vector<HWND> group = radio_group(hwnd);
    auto at = std::find(group.begin(), group.end(), hwnd);
    // A button that is not a radio button is not in the list radio_group returns, so its cursor
    // keys are left to the common handling. So is a group of one.
    if (!step || at == group.end() || group.size() < 2) return false;
    size_t k = (size_t)(at - group.begin());
    // Adding the size first keeps the sum from going below zero. With three buttons, up from index
    // 0 gives (0 + 3 - 1) % 3 = 2, and down from index 2 gives (2 + 3 + 1) % 3 = 0.
    HWND next = group[(k + group.size() + step) % group.size()];
    WinWindow* n = win_from_hwnd_quiet(next);
    if (!n) return false;
    WinSetFocus(HWND_DESKTOP, next);
    if (const WinDlgNative* nat = dlg_native()) nat->set_focus(n);
    if ((n->style & 0x000F) == BS_AUTORADIOBUTTON) button_click(next);
    return true;
}

MRESULT button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    DlgData* d = dlg_data(hwnd);
    switch (msg) {
        case BM_SETCHECK: {
            ULONG old = d ? d->check : 0;
            // Sets only this button: unlike a click, it neither clears the other radio buttons of
            // the group nor notifies the owner. The caller gets the state from before the change.
            set_check(hwnd, SHORT1FROMMP(mp1));
            return MRFROMLONG(old);
        }
        case BM_QUERYCHECK:
            return MRFROMLONG(d ? d->check : 0);
        case BM_CLICK:
            button_click(hwnd);
            return nullptr;
        case WM_CHAR:
            // Enter on a push button with the focus presses it.
            if (WinWindow* w = win_from_hwnd_quiet(hwnd);
                w && (w->style & 0x000F) == BS_PUSHBUTTON && is_enter(msg, mp1, mp2)) {
                button_click(hwnd);
                return MRFROMLONG(TRUE);
            }
            if (radio_step(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
            break;
    }
    return common(hwnd, msg, mp1, mp2);
}

MRESULT entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case EM_SETTEXTLIMIT:
            if (DlgData* d = dlg_data(hwnd)) {
                d->text_limit = SHORT1FROMMP(mp1);
                WinWindow* w = win_from_hwnd_quiet(hwnd);
                // A limit of 0 means no limit. The limit is compared with the length in bytes, not
                // characters, and text already too long is cut at once.
                if (d->text_limit && w->text.size() > d->text_limit) {
                    w->text = utf8_cut(w->text, d->text_limit);
                    changed(hwnd);
                }
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
    }
    return common(hwnd, msg, mp1, mp2);
}

// List messages, for list boxes and the list of a combination box.
MRESULT list_message(HWND hwnd, DlgData* d, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled)
{
    *handled = true;
    LONG count = (LONG)d->items.size();
    // The cast back to a signed SHORT turns 0xFFFF into -1, so that the negative LIT_ values
    // compare equal and the range tests below can reject negative indexes.
    SHORT index = (SHORT)SHORT1FROMMP(mp1);
    switch (msg) {
        case LM_QUERYITEMCOUNT:
            return MRFROMLONG(count);
        case LM_INSERTITEM: {
            std::string text = mp2 ? (const char*)mp2 : "";
            LONG at = index;
            if (index == LIT_END) {
                at = count;
            } else if (index == LIT_SORTASCENDING) {
                // The position is right only if the items are already in ascending order.
                // Comparison is by bytes, so capitals come before small letters, and an equal text
                // goes after those already there.
                at = (LONG)(std::upper_bound(d->items.begin(), d->items.end(), text) -
                            d->items.begin());
            } else if (index < 0 || index > count) {
                return MRFROMLONG(LIT_ERROR);
            }
            d->items.insert(d->items.begin() + at, text);
            // This counter goes up whenever the items change, but not when only the selection
            // does, which tells the two apart after a control_changed call.
            d->items_changes++;
            // The selection follows its item, not its position: with item 2 selected, an insert at
            // 2 or before makes it 3, an insert at 3 leaves it alone.
            if (d->selection != LIT_NONE && d->selection >= at) d->selection++;
            changed(hwnd);
            return MRFROMLONG(at);
        }
        case LM_INSERTMULTITEMS: {
            const auto* info = static_cast<const LBOXINFO*>(mp1);
            const auto* texts = static_cast<const PCSZ*>(mp2);
            if (!info) return MRFROMLONG(0);
            LONG at = info->lItemIndex == LIT_END ? count : info->lItemIndex;
            // LIT_END is the only special position accepted here; a request to sort is negative
            // and inserts nothing.
            if (at < 0 || at > count) return MRFROMLONG(0);
            // A missing text array or a null entry leaves an empty item, so the number of items
            // added is still ulItemCount.
            std::vector<std::string> fresh(info->ulItemCount);
            for (ULONG k = 0; texts && k < info->ulItemCount; k++)
                if (texts[k]) fresh[k] = texts[k];
            d->items.insert(d->items.begin() + at, std::make_move_iterator(fresh.begin()),
                            std::make_move_iterator(fresh.end()));
            d->items_changes++;
            if (d->selection != LIT_NONE && d->selection >= at)
                d->selection += (LONG)info->ulItemCount;
            changed(hwnd);
            return MRFROMLONG(info->ulItemCount);
        }
        case LM_DELETEITEM:
            // The reply is the number of items left, so a bad index returns the count unchanged.
            if (index < 0 || index >= count) return MRFROMLONG(count);
            d->items.erase(d->items.begin() + index);
            d->items_changes++;
            if (d->selection == index)
                d->selection = LIT_NONE;
            else if (d->selection > index)
                d->selection--;
            changed(hwnd);
            return MRFROMLONG(count - 1);
        case LM_DELETEALL:
            d->items.clear();
            d->items_changes++;
            d->selection = LIT_NONE;
            changed(hwnd);
            return MRFROMLONG(TRUE);
        case LM_SELECTITEM: {
            bool select = SHORT1FROMMP(mp2) != 0;
            // LIT_NONE with a deselect clears whatever is selected. Deselecting a valid index that
            // is not the selected one changes nothing but still returns TRUE.
            if (index == LIT_NONE && !select) {
                d->selection = LIT_NONE;
            } else if (index < 0 || index >= count) {
                return MRFROMLONG(FALSE);
            } else if (select) {
                d->selection = index;
            } else if (d->selection == index) {
                d->selection = LIT_NONE;
            }
            // A combination box shows the selected item in its entry field.
            if (d->type == DK_COMBO && d->selection != LIT_NONE)
                if (WinWindow* w = win_from_hwnd_quiet(hwnd)) w->text = d->items[d->selection];
            changed(hwnd);
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYSELECTION:
            // One selection at most: it is found from the start, or after an index before it.
            if (d->selection == LIT_NONE) return MRFROMLONG(LIT_NONE);
            // With item 3 selected, a search after index 1 returns 3, while a search after 3
            // returns LIT_NONE, which ends a caller's loop over the selected items.
            if (index == LIT_FIRST || index < d->selection) return MRFROMLONG(d->selection);
            return MRFROMLONG(LIT_NONE);
        case LM_QUERYITEMTEXTLENGTH:
            if (index < 0 || index >= count) return MRFROMLONG(LIT_ERROR);
            return MRFROMLONG(d->items[index].size());
        case LM_QUERYITEMTEXT: {
            auto* buf = (char*)mp2;
            ULONG cb = SHORT2FROMMP(mp1);
            if (!buf || !cb) return MRFROMLONG(0);
            if (index < 0 || index >= count) {
                buf[0] = 0;
                return MRFROMLONG(0);
            }
            // One byte is kept for the closing zero: a buffer of 5 takes at most 4 bytes of text.
            // The copy below relies on utf8_cut not returning more than it was asked for.
            std::string t = utf8_cut(d->items[index], cb - 1);
            memcpy(buf, t.data(), t.size());
            buf[t.size()] = 0;
            return MRFROMLONG(t.size());
        }
        case LM_SETITEMTEXT:
            if (index < 0 || index >= count) return MRFROMLONG(FALSE);
            d->items[index] = mp2 ? (const char*)mp2 : "";
            d->items_changes++;
            changed(hwnd);
            return MRFROMLONG(TRUE);
    }
    *handled = false;
    return nullptr;
}

MRESULT list_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    DlgData* d = dlg_data(hwnd);
    // Without its data the control has no items to work on, so list messages go to the common
    // handling as well.
    if (!d) return common(hwnd, msg, mp1, mp2);
    bool handled;
    MRESULT r = list_message(hwnd, d, msg, mp1, mp2, &handled);
    if (handled) return r;
    if (is_enter(msg, mp1, mp2)) {
        notify(hwnd, d->type == DK_COMBO ? CBN_ENTER : LN_ENTER);
        return MRFROMLONG(TRUE);
    }
    return common(hwnd, msg, mp1, mp2);
}

PFNWP proc_of(DlgType type)
{
    switch (type) {
        case DK_BUTTON:
            return button_proc;
        case DK_ENTRY:
            return entry_proc;
        case DK_LIST:
        case DK_COMBO:
            return list_proc;
        case DK_NOTEBOOK:
            return dlg_notebook_proc();
        default:
            return static_proc;
    }
}

}  // namespace

// A text is stored with its closing zero, so "abc" takes 4 bytes, and a colour as the 4 raw bytes
// of rgb. An id that is already present is overwritten, so the last entry for an id wins.
void dlg_copy_presparams(WinWindow* w, const PMPRESPARAMDEF* pp, ULONG count)
{
    for (ULONG i = 0; i < count; i++) {
        auto& v = w->presparams[pp[i].id];
        if (pp[i].text)
            v.assign(pp[i].text, pp[i].text + strlen(pp[i].text) + 1);
        else
            v.assign((const unsigned char*)&pp[i].rgb, (const unsigned char*)&pp[i].rgb + 4);
    }
}

// The dialog becomes both parent and owner, which makes it the receiver of the control's
// notifications. The native control is created last, when procedure, text, parameters, position
// and data are all in place for it to read.
HWND dlg_create_control(WinWindow* dlg, const PMCONTROLDEF* c, LONG x, LONG y, LONG cx, LONG cy)
{
    DlgType type = type_of(c->cls);
    WinWindow* w =
        win_create(WK_CONTROL, c->cls, dlg->hwnd, dlg->hwnd, c->id, c->style & ~WS_VISIBLE);
    HWND h = w->hwnd;
    w->proc = proc_of(type);
    w->text = c->text ? WinQueryText(c->text) : "";
    dlg_copy_presparams(w, c->presparams, c->cpresparams);
    {
        std::lock_guard<std::mutex> g(win_lock);
        w->x = x, w->y = y, w->cx = std::max<LONG>(cx, 0), w->cy = std::max<LONG>(cy, 0);
        w->visible = (c->style & WS_VISIBLE) != 0;
    }
    dlg_new_data(h, type);
    if (const WinDlgNative* n = dlg_native()) n->control_create(w);
    return h;
}

// Asks the control first, then each owner in turn. The stop test comes after the query, so the
// window where the search ends, such as the dialog itself, is still asked. The result is -1 if
// none has the colour, which is why 0, black, counts as found.
LONG dlg_prespar_rgb(HWND hwnd, ULONG id)
{
    for (WinWindow* w = win_from_hwnd_quiet(hwnd); w; w = win_from_hwnd_quiet(w->owner)) {
        LONG rgb = win_prespar_rgb(w->hwnd, id, false);
        if (rgb >= 0) return rgb;
        if (!dlg_data(w->hwnd) || w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT) break;
    }
    return -1;
}

// Searches the same owners as dlg_prespar_rgb; an empty text counts as not set, and the search
// goes on past it.
std::string dlg_prespar_text(HWND hwnd, ULONG id)
{
    for (WinWindow* w = win_from_hwnd_quiet(hwnd); w; w = win_from_hwnd_quiet(w->owner)) {
        std::string t = win_prespar_text(w->hwnd, id, false);
        if (!t.empty()) return t;
        if (!dlg_data(w->hwnd) || w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT) break;
    }
    return std::string();
}

// One button stands for the whole group: the checked one, or the first if none is checked. Only
// the first button's WS_TABSTOP counts; without it no button of the group takes the Tab key.
bool dlg_radio_takes_tab(HWND hwnd)
{
    std::vector<HWND> group = radio_group(hwnd);
    if (group.empty()) return false;
    WinWindow* first = win_from_hwnd_quiet(group.front());
    if (!first || !(first->style & WS_TABSTOP)) return false;
    for (HWND r : group)
        if (DlgData* d = dlg_data(r); d && d->check) return r == hwnd;
    return hwnd == group.front();
}

void dlg_ctl_clicked(HWND hwnd)
{
    button_click(hwnd);
}

void dlg_ctl_checked(HWND hwnd, ULONG state)
{
    DlgData* d = dlg_data(hwnd);
    // A report of the state already stored is ignored, so a check set by the program does not come
    // back as a click.
    if (d && d->check != state) button_click(hwnd);
}

// The text is stored before the notification because the owner may query it while handling the
// message. Text that equals the stored one after the limit is applied sends nothing.
void dlg_ctl_text_edited(HWND hwnd, const std::string& text)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    DlgData* d = dlg_data(hwnd);
    if (!w || !d) return;
    std::string t = d->text_limit ? utf8_cut(text, d->text_limit) : text;
    if (t == w->text) return;
    w->text = t;
    if (t != text) changed(hwnd);
    notify(hwnd, d->type == DK_COMBO ? CBN_EFCHANGE : EN_CHANGE);
}

// The focus is moved before the owner hears of it. Buttons, combination boxes and the other types
// move the focus too but send no notification from here.
void dlg_ctl_focus(HWND hwnd, bool gained)
{
    DlgData* d = dlg_data(hwnd);
    if (!d) return;
    if (gained) WinSetFocus(HWND_DESKTOP, hwnd);
    if (d->type == DK_ENTRY) notify(hwnd, gained ? EN_SETFOCUS : EN_KILLFOCUS);
    if (d->type == DK_LIST) notify(hwnd, gained ? LN_SETFOCUS : LN_KILLFOCUS);
}

// The counterpart of LM_SELECTITEM for a choice made in the control: it notifies the owner, which
// the message does not. Choosing the selected item again, or an index out of range, does nothing.
void dlg_ctl_selected(HWND hwnd, LONG index)
{
    DlgData* d = dlg_data(hwnd);
    if (!d || index < 0 || index >= (LONG)d->items.size() || d->selection == index) return;
    d->selection = index;
    if (d->type == DK_COMBO)
        if (WinWindow* w = win_from_hwnd_quiet(hwnd)) w->text = d->items[index];
    notify(hwnd, d->type == DK_COMBO ? CBN_LBSELECT : LN_SELECT);
}

void dlg_ctl_enter(HWND hwnd)
{
    DlgData* d = dlg_data(hwnd);
    if (d && (d->type == DK_LIST || d->type == DK_COMBO))
        notify(hwnd, d->type == DK_COMBO ? CBN_ENTER : LN_ENTER);
}

// Posts a key press without a character. The bit above the flags in mp1 is a repeat count of 1;
// the high half of mp2 holds the virtual key, where is_enter and radio_step look for it.
void dlg_key(HWND hwnd, ULONG vk)
{
    if (win_from_hwnd_quiet(hwnd))
        win_queue_post(hwnd, WM_CHAR, MPFROMLONG(KC_VIRTUALKEY | (1u << 16)), MPFROM2SHORT(0, vk));
}

// A ch or vk of 0 means there is none, and its flag stays off so that readers such as
// WinQueryAccelCommand ignore that half of mp2. The modifiers in kc pass through unchanged.
void dlg_char(HWND hwnd, ULONG vk, ULONG ch, ULONG kc)
{
    ULONG fs = kc | (ch ? KC_CHAR : 0) | (vk ? KC_VIRTUALKEY : 0);
    if (win_from_hwnd_quiet(hwnd))
        win_queue_post(hwnd, WM_CHAR, MPFROMLONG(fs | (1u << 16)), MPFROM2SHORT(ch, vk));
}

// The coordinates travel as two signed 16-bit halves of mp1, so negative positions survive but
// values beyond that range do not. mp2 tells whether the pointer asked for the menu.
void dlg_context_menu(HWND hwnd, LONG x, LONG y, bool pointer)
{
    if (win_from_hwnd_quiet(hwnd))
        win_queue_post(hwnd, WM_CONTEXTMENU, MPFROM2SHORT((SHORT)x, (SHORT)y),
                       MPFROMSHORT(pointer ? TRUE : FALSE));
}
