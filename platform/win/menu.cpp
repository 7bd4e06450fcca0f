// Menus: menu windows built from templates, the MM_ messages, mnemonics, popup menus.
#include <algorithm>
#include <cstring>

#include "platform/win/win_private.h"

// Builds the window for one menu and calls itself for each submenu template. A submenu's window is
// owned by the menu that holds it, so following owners upward from any submenu ends at the top
// menu, whose own owner gets the commands. A null template gives an empty menu.
HWND win_menu_from_template(const PMMENUTEMPLATE* t, HWND owner, HWND parent, ULONG id)
{
    WinWindow* m = win_create(WK_MENU, WC_MENU, parent, owner, id, WS_VISIBLE);
    m->proc = win_menu_proc;
    // Submenus and loaded menus have HWND_OBJECT as parent and stay hidden, although WS_VISIBLE is
    // passed above.
    m->visible = parent != HWND_OBJECT;
    HWND h = m->hwnd;
    for (ULONG i = 0; t && i < t->count; i++) {
        const PMMENUITEMDEF& d = t->items[i];
        WinMenuItem it{d.id, d.style, d.attribute, d.text ? WinQueryText(d.text) : "", 0};
        if ((d.style & MIS_SUBMENU) && d.submenu)
            it.submenu = win_menu_from_template(d.submenu, h, HWND_OBJECT, d.id);
        // Looks the menu up again by handle, so the push does not depend on m staying valid while
        // submenu windows were created.
        win_from_hwnd_quiet(h)->items.push_back(it);
    }
    return h;
}

// Checks a menu's own items before entering its submenus, so with duplicate ids the item nearer
// the top of a branch wins. The result points into the items vector and must not be used after an
// insert or erase there. pholder is written only on a hit.
WinMenuItem* win_menu_find(HWND menu, USHORT id, bool deep, HWND* pholder)
{
    WinWindow* m = win_from_hwnd_quiet(menu);
    if (!m) return nullptr;
    for (auto& it : m->items)
        if (it.id == id) {
            if (pholder) *pholder = menu;
            return &it;
        }
    if (deep)
        for (auto& it : m->items)
            if (it.submenu)
                if (WinMenuItem* f = win_menu_find(it.submenu, id, true, pholder)) return f;
    return nullptr;
}

LONG win_menu_break_rows(const WinWindow* menu)
{
    LONG rows = 1;
    // Starts at the second item: a break on the first opens no new row. Four items with breaks on
    // the first and third give 2 rows, and an empty menu still counts as 1.
    for (size_t i = 1; i < menu->items.size(); i++)
        if (menu->items[i].style & MIS_BREAK) rows++;
    return rows;
}

// Splits "~Save ~~1\tCtrl+S" into label "Save ~1", accelerator "Ctrl+S" and mnemonic 'S'. Each
// output may be null when the caller does not need it.
void win_menu_split_text(const std::string& text, std::string* label, std::string* accel,
                         char* mnemonic)
{
    std::string shown;
    char mn = 0;
    size_t tab = text.find('\t');
    std::string head = text.substr(0, tab);
    for (size_t i = 0; i < head.size(); i++) {
        // A tilde at the very end marks nothing and stays in the label.
        if (head[i] == '~' && i + 1 < head.size()) {
            if (head[i + 1] == '~') {
                shown += '~';
                i++;
                continue;
            }
            // The first marked character wins; later single tildes are dropped from the label
            // without changing it.
            if (!mn) mn = head[i + 1];
            continue;
        }
        shown += head[i];
    }
    if (label) *label = shown;
    if (accel) *accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
    if (mnemonic) *mnemonic = mn;
}

static char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

// Returns the first enabled match in this menu alone, or 0. Disabled items are passed over, so a
// later item with the same letter can still be chosen.
USHORT win_menu_mnemonic(HWND menu, char ch)
{
    WinWindow* m = win_from_hwnd_quiet(menu);
    if (!m || !ch) return 0;
    for (auto& it : m->items) {
        char mn = 0;
        win_menu_split_text(it.text, nullptr, nullptr, &mn);
        if (mn && lower(mn) == lower(ch) && !(it.attribute & MIA_DISABLED)) return it.id;
    }
    return 0;
}

// The window that gets the commands of a menu: the owner of its top menu.
static HWND command_target(HWND menu)
{
    WinWindow* m = win_from_hwnd_quiet(menu);
    while (m) {
        WinWindow* o = win_from_hwnd_quiet(m->owner);
        if (!o || o->kind != WK_MENU) return m->owner;
        m = o;
    }
    return 0;
}

void win_menu_command(HWND menu, USHORT id)
{
    HWND target = command_target(menu);
    // Posted rather than sent, so the owner handles the command from its queue after this call has
    // returned.
    if (target && target != HWND_DESKTOP)
        WinPostMsg(target, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

// A menu bar changed: its frame lays out again (the number of rows may differ) and repaints.
static void menu_changed(WinWindow* m)
{
    WinWindow* top = m;
    while (WinWindow* o = win_from_hwnd_quiet(top->owner)) {
        if (o->kind != WK_MENU) break;
        top = o;
    }
    WinWindow* f = win_from_hwnd_quiet(top->parent);
    // Only a menu bar directly under a frame needs this; a popup's top menu fails the test and
    // nothing is redone.
    if (f && f->kind == WK_FRAME && top->id == FID_MENU) {
        win_frame_layout(f);
        if (win_native) win_native->frame_changed(f);
    }
}

static void copy_text(const std::string& s, char* buf, size_t cb)
{
    if (!buf || !cb) return;
    size_t n = std::min(s.size(), cb - 1);
    memcpy(buf, s.data(), n);
    buf[n] = 0;
}

// The procedure of every menu window.
MRESULT win_menu_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    WinWindow* m = win_from_hwnd_quiet(hwnd);
    if (!m) return nullptr;
    // Decoded ahead of the switch for the messages that carry an id. MM_INSERTITEM passes a
    // pointer in mp1 instead, and the text query uses the high half as its buffer size, which is
    // why it always searches submenus.
    USHORT id = SHORT1FROMMP(mp1);
    bool deep = SHORT2FROMMP(mp1) != 0;
    HWND holder = 0;
    switch (msg) {
        case MM_INSERTITEM: {
            auto* mi = (MENUITEM*)mp1;
            if (!mi) return MRFROMLONG(MIT_ERROR);
            WinMenuItem it{mi->id, mi->afStyle, mi->afAttribute, mp2 ? (const char*)mp2 : "",
                           mi->hwndSubMenu};
            // Makes the submenu part of this menu's owner chain, so its commands and changes find
            // the top menu.
            if (WinWindow* sub = win_from_hwnd_quiet(it.submenu)) sub->owner = hwnd;
            // A negative position, or one past the end, appends.
            size_t pos = (mi->iPosition < 0 || (size_t)mi->iPosition > m->items.size())
                             ? m->items.size()
                             : (size_t)mi->iPosition;
            m->items.insert(m->items.begin() + pos, it);
            menu_changed(m);
            return MRFROMLONG(pos);
        }
        case MM_DELETEITEM: {
            WinMenuItem* it = win_menu_find(hwnd, id, deep, &holder);
            if (!it) return MRFROMLONG(m->items.size());
            // Kept before the erase, which invalidates the item pointer.
            HWND sub = it->submenu;
            WinWindow* hm = win_from_hwnd_quiet(holder);
            hm->items.erase(hm->items.begin() + (it - hm->items.data()));
            if (sub) WinDestroyWindow(sub);
            menu_changed(m);
            // Counts the items of hwnd itself, so deleting an item inside a submenu leaves this
            // number unchanged.
            return MRFROMLONG(m->items.size());
        }
        case MM_QUERYITEMCOUNT:
            return MRFROMLONG(m->items.size());
        case MM_ITEMIDFROMPOSITION: {
            size_t pos = SHORT1FROMMP(mp1);
            return MRFROMLONG(pos < m->items.size() ? m->items[pos].id : (USHORT)MIT_ERROR);
        }
        case MM_ITEMPOSITIONFROMID: {
            for (size_t i = 0; i < m->items.size(); i++)
                if (m->items[i].id == id) return MRFROMLONG(i);
            return MRFROMLONG(MIT_NONE);
        }
        case MM_QUERYITEM: {
            WinMenuItem* it = win_menu_find(hwnd, id, deep, &holder);
            auto* mi = (MENUITEM*)mp2;
            if (!it || !mi) return MRFROMLONG(FALSE);
            // The reported position is relative to the menu that holds the item, which in a deep
            // search may be a submenu of hwnd.
            WinWindow* hm = win_from_hwnd_quiet(holder);
            *mi = MENUITEM{
                (SHORT)(it - hm->items.data()), it->style, it->attribute, it->id, it->submenu, 0};
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMTEXT: {
            WinMenuItem* it = win_menu_find(hwnd, id, true, nullptr);
            if (!it) return MRFROMLONG(0);
            copy_text(it->text, (char*)mp2, SHORT2FROMMP(mp1));
            // Length copied without the terminating null: a 10-byte text with a 5-byte buffer
            // gives 4.
            return MRFROMLONG(
                std::min<size_t>(it->text.size(), SHORT2FROMMP(mp1) ? SHORT2FROMMP(mp1) - 1 : 0));
        }
        case MM_SETITEMTEXT: {
            WinMenuItem* it = win_menu_find(hwnd, id, true, nullptr);
            if (!it) return MRFROMLONG(FALSE);
            it->text = mp2 ? (const char*)mp2 : "";
            menu_changed(m);
            return MRFROMLONG(TRUE);
        }
        case MM_SETITEMATTR: {
            WinMenuItem* it = win_menu_find(hwnd, id, deep, nullptr);
            if (!it) return MRFROMLONG(FALSE);
            USHORT mask = SHORT1FROMMP(mp2), value = SHORT2FROMMP(mp2);
            // Only bits in the mask change: attribute 5 with mask 4 and value 0 becomes 1.
            it->attribute = (USHORT)((it->attribute & ~mask) | (value & mask));
            menu_changed(m);
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMATTR: {
            WinMenuItem* it = win_menu_find(hwnd, id, deep, nullptr);
            return MRFROMLONG(it ? (it->attribute & SHORT1FROMMP(mp2)) : 0);
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// WinLoadMenu: a menu window of the resource menu; its owner gets its commands.
HWND WinLoadMenu(HWND hwndFrame, HMODULE, ULONG idMenu)
{
    const PMMENUTEMPLATE* t = WinQueryMenuTemplate(idMenu);
    if (!t) {
        win_set_error(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    return win_menu_from_template(t, hwndFrame, HWND_OBJECT, idMenu);
}

// WinPopupMenu: shows the menu at a point of hwndParent; FALSE when it cannot be shown.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs)
{
    WinWindow* m = win_from_hwnd(hwndMenu);
    if (!m || m->kind != WK_MENU) return FALSE;
    if (hwndOwner != HWND_DESKTOP && !win_from_hwnd(hwndOwner)) return FALSE;
    POINTL p{x, y};
    if (!WinMapWindowPoints(hwndParent, HWND_DESKTOP, &p, 1)) return FALSE;
    // Commands are routed through the top menu's owner, so it must be set before the popup is
    // shown.
    m->owner = hwndOwner;
    // The item id counts only with PU_POSITIONONITEM and when the item is directly in this menu,
    // not in a submenu.
    if (!(fs & PU_POSITIONONITEM) || !win_menu_find(hwndMenu, (USHORT)idItem, false, nullptr))
        idItem = 0;
    if (!win_native || !win_native->popup) return FALSE;
    return win_native->popup(m, hwndOwner, p.x, p.y, (ULONG)idItem, fs);
}
