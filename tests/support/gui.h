// GUI test helpers: the window system started once per process, message-sequence tables as
// Wine's message tests keep them, and pixel checks of what a window shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "platform/win/kit/win_test.h"

// Starts the window system (offscreen) with a queue; returns the anchor block.
HAB gui_start();

// One message a procedure received.
struct MsgRecord {
    HWND hwnd;
    ULONG msg;
    bool posted;
    MPARAM mp1;
    MPARAM mp2;
};

// An expected message: its number and how it came; `optional` ones may be missing.
enum MsgHow { sent = 1, posted = 2, optional = 4 };
struct MsgExpect {
    ULONG msg;
    int how;
};

// Messages recorded by gui_record; only those in the watched set are kept when it is set.
// gui_watch starts a new record.
extern std::vector<MsgRecord> gui_messages;
void gui_watch(std::vector<ULONG> msgs);
// Records a message (call it first in a test window procedure).
void gui_record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// A procedure that records and then does the default.
MRESULT gui_recording_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Compares the recorded messages (of hwnd, or all when 0) with the table, in order.
::testing::AssertionResult gui_sequence_is(HWND hwnd, std::vector<MsgExpect> want);
std::string gui_msg_name(ULONG msg);
// Messages of a number recorded so far.
std::vector<MsgRecord> gui_recorded(ULONG msg);

// The pixel colour 0xRRGGBB of a window as shown, PM coordinates.
LONG gui_pixel(HWND hwnd, LONG x, LONG y);
// How many pixels of the rectangle do not show the colour (text drawn on a background).
LONG gui_count_other_colour(HWND hwnd, RECTL r, ULONG rgb);
// The texts of a list box's items, in order (LM_QUERYITEMTEXT).
std::vector<std::string> gui_list_items(HWND list);
// How many of the sampled pixels (every step-th) of the rectangle show the colour.
LONG gui_count_colour(HWND hwnd, RECTL r, ULONG rgb, LONG step = 1);
