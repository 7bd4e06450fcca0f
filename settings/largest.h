// The dialogs of what the last scan found: its largest files and its file types.
#pragma once

#include "platform/win.h"

// Template 440: the largest files, sortable by size or date; Return or "Zeigen" makes the
// highlighted file's directory the shown one and ends with 1, else 0.
MRESULT LargestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Template 450: bytes, allocation, share of the drive and count per file type.
MRESULT TypesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
