// Moving through the measured tree: the shown directory, the chart's selection, the entry
// under the pointer, and the history of shown directories. Window thread.
#pragma once

#include <string>

#include "platform/base.h"

// Posts a redraw with a copy of the selection and the pointer's entry for the drawing.
void request_redraw(void);
// The same when only the selection or the pointer's entry changed: the drawing repaints
// just their marks.
void request_marks(void);
// Shows `path`: the directory shown so far goes into the history, the selection starts anew
// on the biggest entry.
void show_directory(const std::string& path);
// The shown directory was changed elsewhere (a dialog): `was` goes into the history.
void note_directory_change(const std::string& was);
// One level up; the drive's root.
void show_parent(void);
void show_root(void);
// Back to the directory shown before, and forward again; directories that the last scan no
// longer holds are passed over.
void go_back(void);
void go_forward(void);
// The selection moves by `step` entries in legend order, and stays within the legend.
void move_selection(LONG step);
// Opens the selected entry, as a click on its slice does.
void open_selected(void);
// Whether (x, y) lies on a slice or a legend line, and the path of its entry ("" when the
// drawing that made the slice had no figures).
bool entry_at(HPS ps, LONG x, LONG y, std::string* path);
// The pointer is at (x, y): marks the entry under it and gives the window its tool tip.
void track_pointer(HWND client, LONG x, LONG y);
// A drawing is done: a chart that has just appeared takes its selection on the biggest entry.
void chart_drawn(void);
// The tool tip of an entry of the last drawing: its Linux path, bytes, allocation, slack,
// files and share, in German.
std::string entry_tip(LONG k);
// Up one level: cut at the last backslash after the first character; a root stays a root.
std::string parent_of(std::string path);
