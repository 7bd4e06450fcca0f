// The report of a failed window-system call.
#pragma once

#include "platform/win.h"

// A short beep and, when both windows exist, a box with the window system's error text owned
// by `owner`; then WM_QUIT to `window`.
void fatal_error(HWND owner, HWND window);
