// Drops of colours and fonts: which presentation parameter they set on which window.
#include <cctype>
#include <cstdlib>

#include "platform/win/win_private.h"

bool win_drop_parse_text(const std::string& text, WinDropKind* kind, ULONG* rgb, std::string* font)
{
    std::string t = text;
    while (!t.empty() && isspace((unsigned char)t.back()))
        t.pop_back();
    while (!t.empty() && isspace((unsigned char)t.front()))
        t.erase(t.begin());
    if (t.size() == 7 && t[0] == '#') {
        for (size_t i = 1; i < 7; i++)
            if (!isxdigit((unsigned char)t[i])) return false;
        *kind = WD_COLOR;
        *rgb = (ULONG)strtoul(t.c_str() + 1, nullptr, 16);
        return true;
    }
    // "size.face": digits, a full stop, a face name.
    size_t dot = t.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= t.size() || t.size() > 36) return false;
    for (size_t i = 0; i < dot; i++)
        if (!isdigit((unsigned char)t[i])) return false;
    *kind = WD_FONT;
    *font = t;
    return true;
}

// A colour sets the background (Ctrl: the foreground); on a title bar the active title colour
// (Ctrl: the active text colour). A font sets PP_FONTNAMESIZE.
BOOL win_drop(HWND hwnd, WinDropKind kind, ULONG rgb, const std::string& font, bool ctrl)
{
    WinWindow* w = win_from_hwnd_quiet(hwnd);
    if (!w) return FALSE;
    if (kind == WD_FONT)
        return win_prespar_set(hwnd, PP_FONTNAMESIZE, font.c_str(), (ULONG)font.size() + 1);
    ULONG id;
    if (w->kind == WK_TITLEBAR)
        id = ctrl ? PP_ACTIVETEXTFGNDCOLOR : PP_ACTIVECOLOR;
    else
        id = ctrl ? PP_FOREGROUNDCOLOR : PP_BACKGROUNDCOLOR;
    rgb &= 0xFFFFFF;
    return win_prespar_set(hwnd, id, &rgb, 4);
}
