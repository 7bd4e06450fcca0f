// The report of a failed window-system call: a beep, the system's error text, and the end.
#include "window/fatal.h"

#include <cstdio>

#include "platform/dos.h"
#include "platform/gpi.h"
#include "shell/globals.h"
#include "shell/trace.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// The window system's errors as the user reads them; the trace keeps the system's own text.
static const struct {
    ERRORID error;
    ULONG text;
} error_texts[] = {
    {PMERR_INVALID_HWND, IDS_PMERR_INVALID_HWND},
    {PMERR_INVALID_HAB, IDS_PMERR_INVALID_HAB},
    {PMERR_INVALID_PARAMETER, IDS_PMERR_INVALID_PARAMETER},
    {PMERR_RESOURCE_NOT_FOUND, IDS_PMERR_RESOURCE_NOT_FOUND},
    {PMERR_INVALID_CLASS, IDS_PMERR_INVALID_CLASS},
    {PMERR_NOT_ON_WINDOW_THREAD, IDS_PMERR_NOT_ON_WINDOW_THREAD},
    {PMERR_NO_DISPLAY, IDS_PMERR_NO_DISPLAY},
    {PMERR_INVALID_FLAG, IDS_PMERR_INVALID_FLAG},
    {PMERR_PARAMETER_OUT_OF_RANGE, IDS_PMERR_PARAMETER_OUT_OF_RANGE},
    {PMERR_INVALID_PRESPARAM, IDS_PMERR_INVALID_PRESPARAM},
    {PMERR_INV_HPS, IDS_PMERR_INV_HPS},
};

static const char* error_text(ERRORID error)
{
    for (const auto& e : error_texts)
        if (e.error == error) return karu3_text(e.text);
    return karu3_text(IDS_PMERR_OTHER);
}

void fatal_error(HWND owner, HWND window)
{
    DosBeep(100, 10);
    ERRINFO* info = WinGetErrorInfo(hab_main);
    if (info) {
        // The block holds an array of 16-bit offsets; the first one leads to the text.
        const char* block = (const char*)info;
        const USHORT* offsets = (const USHORT*)(block + info->offaoffszMsg);
        const char* text = block + (SHORT)offsets[0];
        tracef("fatal_error", "fatal", __LINE__, "Fatal Error: %s\n", text);
        const char* shown = error_text(info->idError);
        if (owner && window)
            WinMessageBox(HWND_DESKTOP, owner, shown, karu3_text(IDS_BOX_FATAL), 0,
                          MB_MOVEABLE | MB_ICONHAND | MB_CANCEL);
        else
            std::fprintf(stderr, karu3_text(IDS_ERR_FATAL), version_text, shown);
        WinFreeErrorInfo(info);
    }
    WinPostMsg(window, WM_QUIT, MPVOID, MPVOID);
}
