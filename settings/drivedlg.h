// The drive selection dialog: one line per drive with its sizes, label and file system.
#pragma once

#include <string>

#include "platform/win.h"

struct DriveInfo;

// The dialog procedure of template 300; ends with 1 when a drive was accepted, else 0.
MRESULT DriveDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The list line of drive 'A' + n: letter, total and free size in a common unit, volume label
// padded or cut to 11 characters, file-system name to 8, attach type.
std::string format_drive_line(int n, const DriveInfo& info);

// The current disk (1 = A) and its letter as the dialog last found them; kept between openings.
extern LONG dlg_disk;
extern char dlg_letter[2];
