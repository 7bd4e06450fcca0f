// The title bar's colours and font: kept in the profile whenever they change.
#include "window/titlebar.h"

#include "settings/profile.h"

#define FONT_BYTES 37  // "size.face" and its NUL, as the profile keeps it

PFNWP old_titlebar_proc;

MRESULT TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_PRESPARAMCHANGED:
            save_presparams(hwnd, "DlgMain");
            break;
        default:
            break;
    }
    return old_titlebar_proc ? old_titlebar_proc(hwnd, msg, mp1, mp2)
                             : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The title bar's parameters in the order they are saved and restored.
static const struct {
    ULONG id;
    const char* key;
} colour_keys[] = {
    {PP_ACTIVETEXTFGNDCOLOR, "ATFC"},
    {PP_ACTIVETEXTBGNDCOLOR, "ATBC"},
    {PP_INACTIVETEXTFGNDCOLOR, "ITFC"},
    {PP_INACTIVETEXTBGNDCOLOR, "ITBC"},
    {PP_ACTIVECOLOR, "AC"},
    {PP_INACTIVECOLOR, "IC"},
};

void save_presparams(HWND hwnd, const char* app)
{
    for (const auto& c : colour_keys)
        save_colour_param(hwnd, c.id, app, c.key);
    save_font_param(hwnd, app, "Font");
}

void restore_presparams(HWND hwnd, const char* app)
{
    for (const auto& c : colour_keys)
        restore_colour_param(hwnd, c.id, app, c.key);
    restore_font_param(hwnd, app, "Font");
}

void save_colour_param(HWND hwnd, ULONG id, const char* app, const char* key)
{
    ULONG found = 0, rgb = 0;
    // Only the title bar's own colour counts; an index form comes back as RGB.
    if (WinQueryPresParam(hwnd, id, id + 1, &found, sizeof rgb, &rgb,
                          QPF_NOINHERIT | QPF_ID2COLORINDEX))
        write_ini(app, key, &rgb, sizeof rgb);
}

void restore_colour_param(HWND hwnd, ULONG id, const char* app, const char* key)
{
    ULONG rgb = 0;
    if (load_ini(app, key, &rgb, sizeof rgb) == 0) WinSetPresParam(hwnd, id, sizeof rgb, &rgb);
}

void save_font_param(HWND hwnd, const char* app, const char* key)
{
    char font[FONT_BYTES] = {0};
    ULONG found = 0;
    // An inherited font counts too.
    if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof font, font, 0))
        write_ini(app, key, font, sizeof font);
}

void restore_font_param(HWND hwnd, const char* app, const char* key)
{
    char font[FONT_BYTES] = {0};
    if (load_ini(app, key, font, sizeof font) == 0) {
        font[FONT_BYTES - 1] = 0;  // a stored text without its NUL must not run on
        WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, font);
    }
}
