// The title bar's colours and font: kept in the profile whenever they change.
#pragma once

#include "platform/win.h"

// The title bar's own procedure while TitleBarProc stands before it; window thread only.
extern PFNWP old_titlebar_proc;

// Stands before the title bar's own procedure; stores its presentation parameters on a change.
MRESULT TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// All seven: six colours, then the font, under keys of application `app`.
void save_presparams(HWND hwnd, const char* app);
void restore_presparams(HWND hwnd, const char* app);
void save_colour_param(HWND hwnd, ULONG id, const char* app, const char* key);
void restore_colour_param(HWND hwnd, ULONG id, const char* app, const char* key);
void save_font_param(HWND hwnd, const char* app, const char* key);
void restore_font_param(HWND hwnd, const char* app, const char* key);
