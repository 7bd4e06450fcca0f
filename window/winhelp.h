// Helpers of the main window: drive items, status and figure titles, popup menu, pointer zone.
#pragma once

#include <cstddef>

#include "platform/win.h"

struct DriveSlot;

// One menu-bar item per ready drive C to Z (commands 9002 to 9025), the first on a new row.
void add_drive_items(HWND client, DriveSlot* table);
// Takes the drive items out again and marks their slots as not ready.
void remove_drive_items(HWND client, DriveSlot* table);
// Posts `sem` and shows `format` (one "%s" for the version text) as the frame's title.
void show_status(const char* format, HEV sem);
// The popup menu at the pointer (mp1: x low, y high, client coordinates); returns 0.
LONG show_popup_menu(HWND client, MPARAM mp1);
// 1: left half, on no slice (goes to the root); 2: right half, on no slice (goes up);
// 3: on a slice.
LONG pointer_zone(HWND client, MPARAM mp1);
// The frame's title from the shown path and the figures of its last drawing.
void set_title(void);
// The frame title "KARU3 V1.42  C:\usr  12.5MB,42" from Pfad_Anzeige and the title figures.
// Returns the length of the text.
int format_title(char* buf, size_t cb);
// Whether x lies in the right half of the frame (its width taken as 16 bits, halved).
bool in_right_half(LONG x);
