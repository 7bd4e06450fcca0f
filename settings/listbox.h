// The path list dialog: the shown directory and its subdirectories, biggest first.
#pragma once

#include "platform/win.h"

// The dialog procedure of template 100; ends with 1 when an entry was taken, else 0.
MRESULT PeltoDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
