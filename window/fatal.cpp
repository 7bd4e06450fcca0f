// The report of a failed window-system call: a beep, the system's error text, and the end.
#include "window/fatal.h"

#include <cstdio>

#include "platform/dos.h"
#include "shell/globals.h"
#include "shell/trace.h"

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
        if (owner && window)
            WinMessageBox(HWND_DESKTOP, owner, text, "Fatal Error", 0,
                          MB_MOVEABLE | MB_ICONHAND | MB_CANCEL);
        else
            std::fprintf(stderr, "%s: Fatal Error: %s\n", version_text, text);
        WinFreeErrorInfo(info);
    }
    WinPostMsg(window, WM_QUIT, MPVOID, MPVOID);
}
