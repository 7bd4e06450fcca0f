// Presentation parameters: values kept per window, inherited along the owner chain, the
// change notice, and the font they give a window's surface.
#include <cstring>

#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"
#include "platform/win/win_private.h"

// Keeps each window's parameters as raw bytes in its presparams map, keyed by id. A query climbs
// the owner chain to the nearest value; a change goes the other way, down to the owned windows
// that inherit it, which get WM_PRESPARAMCHANGED and, for a font, a new surface font first.
// Setting and removing must update the map before calling changed, because the font is read back
// through the same query. The ids listed in is_index_id hold colour table indices, which a query
// turns into RGB on request.
static bool is_index_id(ULONG id)
{
    switch (id) {
        case PP_FOREGROUNDCOLORINDEX:
        case PP_BACKGROUNDCOLORINDEX:
        case PP_HILITEFOREGROUNDCOLORINDEX:
        case PP_HILITEBACKGROUNDCOLORINDEX:
        case PP_BORDERCOLORINDEX:
        case PP_ACTIVECOLORINDEX:
        case PP_INACTIVECOLORINDEX:
        case PP_ACTIVETEXTFGNDCOLORINDEX:
        case PP_ACTIVETEXTBGNDCOLORINDEX:
        case PP_INACTIVETEXTFGNDCOLORINDEX:
        case PP_INACTIVETEXTBGNDCOLORINDEX:
            return true;
    }
    return false;
}

// The RGB value of an index of the default colour table.
static LONG index_rgb(LONG index)
{
    // Created on the first call and kept; it serves only as the handle the colour query needs.
    static HPS ps = gpi_create_memory_ps(1, 1);
    return GpiQueryRGBColor(ps, 0, index);
}

// The window and the windows it owns that take the parameter from it.
static void heirs(HWND hwnd, ULONG id, std::vector<HWND>* out)
{
    // A window with its own value shields everything below it. If A owns B, B owns C and B holds
    // the id, a change at A lists A alone.
    out->push_back(hwnd);
    for (HWND h : win_all()) {
        WinWindow* w = win_from_hwnd_quiet(h);
        if (w && h != hwnd && w->owner == hwnd && !w->presparams.count(id)) heirs(h, id, out);
    }
}

static void changed(HWND hwnd, ULONG id)
{
    // The handles are collected before the first message goes out. A handler may destroy windows,
    // so each handle is looked up again in the loop.
    std::vector<HWND> list;
    heirs(hwnd, id, &list);
    for (HWND h : list) {
        WinWindow* w = win_from_hwnd_quiet(h);
        if (!w) continue;
        if (id == PP_FONTNAMESIZE && w->surface) {
            // Read with inheritance, so after a removal the window picks up its owner's font. If
            // no name is found or the surface refuses it, the default font name is set.
            std::string name = win_prespar_text(h, PP_FONTNAMESIZE, true);
            if (name.empty() || !gpi_surface_set_font(*w->surface, name.c_str()))
                gpi_surface_set_font(*w->surface, gpi_font_from_name(""));
        }
        win_call(h, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    }
}

BOOL win_prespar_set(HWND hwnd, ULONG id, const void* p, ULONG cb)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    // Id 0 is refused because a query takes it as "no id". An empty value is allowed and still
    // counts as held: it ends a query here with 0 bytes.
    if (!id || (cb && !p)) {
        win_set_error(PMERR_INVALID_PRESPARAM);
        return FALSE;
    }
    auto* b = (const unsigned char*)p;
    w->presparams[id].assign(b, b + cb);
    changed(hwnd, id);
    return TRUE;
}

// WinSetPresParam: keeps a copy and tells the window and its heirs.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam)
{
    return win_prespar_set(hwnd, id, pbParam, cbParam);
}

// WinRemovePresParam: the window takes the value from its owners (or none) again.
BOOL WinRemovePresParam(HWND hwnd, ULONG id)
{
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return FALSE;
    if (!w->presparams.erase(id)) return FALSE;
    changed(hwnd, id);
    return TRUE;
}

// WinQueryPresParam: the nearest window on the owner chain that holds id1 or id2 decides.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs)
{
    if (pulId) *pulId = 0;
    WinWindow* w = win_from_hwnd(hwnd);
    if (!w) return 0;
    if ((fs & ~QPF_VALIDFLAGS) || !pbBuf) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return 0;
    }
    // At most 64 windows are visited, so owners that form a circle cannot hang the query.
    for (int depth = 0; w && depth < 64; depth++) {
        // At one window id1 goes before id2, but id2 on a nearer window beats id1 on a farther
        // one.
        for (int n = 0; n < 2; n++) {
            ULONG id = n == 0 ? id1 : id2;
            if (!id) continue;
            auto it = w->presparams.find(id);
            if (it == w->presparams.end()) continue;
            if (pulId) *pulId = id;
            const std::vector<unsigned char>& v = it->second;
            bool to_rgb =
                is_index_id(id) && (fs & (n == 0 ? QPF_ID1COLORINDEX : QPF_ID2COLORINDEX));
            if (to_rgb && v.size() >= 4) {
                LONG index;
                memcpy(&index, v.data(), 4);
                LONG rgb = index_rgb(index);
                ULONG cb = cbBuf < 4 ? cbBuf : 4;
                memcpy(pbBuf, &rgb, cb);
                return cb;
            }
            // A short buffer gets the first bytes and the result is the count copied: a 10-byte
            // value in a 4-byte buffer returns 4.
            ULONG cb = cbBuf < v.size() ? cbBuf : (ULONG)v.size();
            memcpy(pbBuf, v.data(), cb);
            return cb;
        }
        if (fs & QPF_NOINHERIT) break;
        w = win_from_hwnd_quiet(w->owner);
    }
    return 0;
}

LONG win_prespar_rgb(HWND hwnd, ULONG id, bool inherit)
{
    LONG rgb = 0;
    ULONG found = 0;
    // The index form of a colour must have the id right after the RGB form. The flag converts it,
    // so either form arrives as RGB.
    ULONG cb = WinQueryPresParam(hwnd, id, id + 1, &found, 4, &rgb,
                                 QPF_ID2COLORINDEX | (inherit ? 0 : QPF_NOINHERIT));
    // -1 cannot be mistaken for a colour, as the mask keeps colours within 0 to 0xFFFFFF.
    return cb == 4 ? (rgb & 0xFFFFFF) : -1;
}

std::string win_prespar_text(HWND hwnd, ULONG id, bool inherit)
{
    char buf[256] = {0};
    ULONG cb =
        WinQueryPresParam(hwnd, id, 0, nullptr, sizeof buf - 1, buf, inherit ? 0 : QPF_NOINHERIT);
    // The text ends at the first zero byte or after 255 bytes, so a stored terminator is not
    // counted: 7 bytes holding "8.Helv" and its zero give 6 characters.
    return cb ? std::string(buf, strnlen(buf, cb)) : std::string();
}
