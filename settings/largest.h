// The dialogs of what the last scan found: its largest files and its file types.
#pragma once

#include "platform/win.h"

// Template 440: the largest files, sortable by size or date; Return or "Zeigen" makes the
// highlighted file's directory the shown one and ends with 1, else 0.
MRESULT LargestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// What "Größte Dateien" asks of the main window (WM_FILE_COMMAND, mp1 a FileCommand*): an
// entry command on one of the largest files, or (ID_ENTRY_POPUP) the file menu at `at` of the
// dialog. The reply is TRUE when the file left the tree and the findings.
#define WM_FILE_COMMAND (WM_USER + 1)
struct LargeFile;
struct FileCommand {
    HWND dialog;
    USHORT command;
    POINTL at;
    const LargeFile* file;
};

// Template 450: bytes, allocation, share of the drive and count per file type.
MRESULT TypesDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
