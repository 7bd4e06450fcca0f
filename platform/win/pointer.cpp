// Mouse pointers: system pointers, pointers and icons from the resource table, the pointer
// shown over the program's windows.
#include <map>

#include "platform/win/win_private.h"

namespace {
std::map<HPOINTER, WinPointer> pointers;
HPOINTER next_pointer = 0x7100;
HPOINTER shown = 0;
const HPOINTER sys_base = 0x7000;
}  // namespace

static void from_rows(WinPointer* p, const char* const* rows, const PMPALENTRY* pal, ULONG cpal)
{
    p->pixels.assign(32 * 32, 0);
    for (int r = 0; rows && r < 32; r++) {
        const char* row = rows[r];
        for (int c = 0; row && c < 32 && row[c]; c++)
            for (ULONG k = 0; k < cpal; k++)
                if (pal[k].ch == row[c])
                    p->pixels[r * 32 + c] = 0xFF000000u | (pal[k].rgb & 0xFFFFFF);
    }
}

const WinPointer* win_pointer(HPOINTER h)
{
    auto it = pointers.find(h);
    return it == pointers.end() ? nullptr : &it->second;
}

HPOINTER win_shown_pointer()
{
    return shown ? shown : WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
}

// WinQuerySysPointer: the system's own pointer, or a copy of it that may be freed.
HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL fCopy)
{
    if (iptr < SPTR_ARROW || iptr > SPTR_ILLEGAL) {
        win_set_error(PMERR_PARAMETER_OUT_OF_RANGE);
        return 0;
    }
    HPOINTER h = sys_base + iptr;
    if (!pointers.count(h)) pointers[h].sys = iptr;
    if (!fCopy) return h;
    HPOINTER c = next_pointer++;
    pointers[c] = pointers[h];
    return c;
}

// WinQueryPointer: the pointer shown now (the arrow until one is set).
HPOINTER WinQueryPointer(HWND)
{
    return win_shown_pointer();
}

// WinLoadPointer: a pointer resource with its hot spot.
HPOINTER WinLoadPointer(HWND, HMODULE, ULONG idres)
{
    const PMPOINTERDEF* d = win_res_pointer(idres);
    if (!d) {
        win_set_error(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    HPOINTER h = next_pointer++;
    WinPointer& p = pointers[h];
    from_rows(&p, d->rows, d->palette, d->cpalette);
    p.xhot = d->xHotspot;
    p.yhot = d->yHotspot;
    return h;
}

HPOINTER win_icon_load(ULONG id)
{
    const PMICONDEF* d = win_res_icon(id);
    if (!d) return 0;
    HPOINTER h = next_pointer++;
    WinPointer& p = pointers[h];
    if (d->png) {
        p.png = d->png;
        p.cbpng = d->cbPng;
    } else {
        from_rows(&p, d->rows, d->palette, d->cpalette);
    }
    return h;
}

// WinSetPointer: the shape shown over the program's windows.
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew)
{
    if (hwndDesktop != HWND_DESKTOP) {
        win_set_error(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (hptrNew && !pointers.count(hptrNew)) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    if (shown == hptrNew) return TRUE;
    shown = hptrNew;
    if (win_native && win_native->set_pointer) win_native->set_pointer(win_shown_pointer());
    return TRUE;
}

// WinDestroyPointer: a loaded pointer or a copy; the system's own pointers stay.
BOOL WinDestroyPointer(HPOINTER hptr)
{
    auto it = pointers.find(hptr);
    if (it == pointers.end() || (hptr > sys_base && hptr <= sys_base + SPTR_ILLEGAL)) return FALSE;
    if (shown == hptr) WinSetPointer(HWND_DESKTOP, 0);
    pointers.erase(it);
    return TRUE;
}

// WinFreeFileIcon: an icon is a pointer; it goes as one.
BOOL WinFreeFileIcon(HPOINTER hptr)
{
    return WinDestroyPointer(hptr);
}
