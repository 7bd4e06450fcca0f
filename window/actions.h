// Acting on an entry of the chart: open it, a terminal in it, copy its path, measure it again,
// move it to the trash or delete it. Window thread.
#pragma once

#include <string>

#include "platform/base.h"

struct FileCommand;

// Runs the entry command `id` (ID_ENTRY_...) on the selected entry, or on `entry` when it is
// given (the popup menu's). False when `id` is no entry command.
bool on_entry_command(HWND client, USHORT id);

// Opens the entry's popup menu at (x, y) for `entry` (the one under the pointer).
void show_entry_menu(HWND client, LONG x, LONG y, const std::string& entry);

// Takes "In den Papierkorb" and "Endgültig löschen" out of a menu (the bar or the entry's
// popup) while --read-only or the start page's box holds, and puts them back when neither does.
void fit_removal_items(HWND menu);

// "Eintrag" of the menu bar greyed while the types view shows, for it holds no entries.
void fit_entry_menu_to_view(HWND frame);

// What "Größte Dateien" asks (WM_FILE_COMMAND): the entry commands that apply to one of the
// largest files (ID_ENTRY_FILES opens its directory), or the file's popup menu, whose commands
// go to the dialog. True when the file left the tree and the findings.
bool on_file_command(const FileCommand& ask);
