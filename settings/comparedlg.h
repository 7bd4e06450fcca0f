// The dialog that picks the saved scan the chart is compared with.
#pragma once

#include "platform/win.h"

// The dialog procedure of template 130: lists the saved scans of the shown drive, newest
// first, with date, size and files. Ends with 1 when the baseline changed (chosen or ended).
MRESULT CompareDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
