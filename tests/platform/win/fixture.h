// Resources and a standard window for the window-system tests.
#pragma once

#include "tests/support/gui.h"

// Menu 1 (the menu bar), menu 2 (a popup), accelerator table 1, pointer 43, icon 1, strings.
const PMRESOURCES* fixture_resources();

// Class "TestWindow" with gui_recording_proc behind an optional test procedure, and a
// standard window of it with every frame control, at x, y with size cx, cy, shown.
struct TestWindow {
    HWND frame = 0;
    HWND client = 0;
};
TestWindow fixture_window(LONG x = 50, LONG y = 60, LONG cx = 300, LONG cy = 200,
                          PFNWP proc = nullptr);
extern const ULONG fixture_fcf;
