// The program's resource tables and their registration with the window system.
#pragma once

#include <string>

#include "platform/win.h"

extern const PMMENUTEMPLATE karu3_menus[];
extern const ULONG karu3_menu_count;
extern const PMACCELTABLE karu3_accels[];
extern const ULONG karu3_accel_count;
extern const PMPOINTERDEF karu3_pointers[];
extern const ULONG karu3_pointer_count;
extern const PMICONDEF karu3_icons[];
extern const ULONG karu3_icon_count;
extern const PMSTRINGDEF karu3_strings[];
extern const ULONG karu3_string_count;
// A text of the string table in the user's language, for code that needs no copy; "" for an
// id that is not there.
const char* karu3_text(ULONG id);
// The text of `id` in the user's language with the printf arguments put in.
std::string karu3_textf(ULONG id, ...);
// The English of the templates' German texts.
extern const PMTEXTDEF karu3_english[];
extern const ULONG karu3_english_count;
// Dialog templates.
extern const PMDLGTEMPLATE* const karu3_dialogs;
extern const ULONG karu3_dialog_count;

// Hands all tables to the window system; TRUE when it took them.
BOOL register_resources(void);
