// The profile store: the display-settings rows of application "KARU3" on a long-lived handle,
// and single values of any application, each on a handle of its own.
#pragma once

#include "platform/base.h"

// One row of window_keys: a field of WindowSettings and its profile key.
struct IniKey {
    char key_name[20];    // key in application "KARU3"
    ULONG default_value;  // taken when the key is missing (a number row)
    USHORT is_text;       // nonzero: the field is a text (only Font_Name)
};

#define WINDOW_KEY_COUNT 11
#define FONT_NAME_SIZE 128  // bytes of the Font_Name field, its NUL included

// Row n describes field n+1 of WindowSettings; the row number names a setting.
extern const IniKey window_keys[WINDOW_KEY_COUNT];

extern HINI ini_handle;    // the long-lived handle of get_ini and put_ini; 0 when none
extern ULONG ini_is_open;  // 1 while ini_handle is open

// Results of get_ini and put_ini.
#define INI_DONE 0         // read from the profile, or written
#define INI_DEFAULT 1      // key missing (or its value unfit): the row's default was taken
#define INI_FAILED -1      // the read or write failed
#define INI_NO_PROFILE -2  // the profile could not be opened; nothing was touched

// Reads row `row` into `field`: a 4-byte number, or for the text row a FONT_NAME_SIZE
// buffer. A stored value that does not fit the field counts as missing.
int get_ini(UCHAR row, void* field);
// Writes row `row` from `field`: 4 bytes, or the text without its NUL.
int put_ini(UCHAR row, const void* field);
// Closes the long-lived handle, if it is open.
int close_ini(void);

// Reads application/key into buffer (at most cb bytes) on a handle of its own: 0 when read,
// -1 when the profile cannot be opened, the key is missing or the value is longer than cb.
// The buffer keeps its contents unless 0 is returned. *delivered, if given, receives the
// number of bytes read.
LONG load_ini(const char* app, const char* key, void* buffer, ULONG cb, ULONG* delivered = nullptr);
// Writes cb bytes of data under application/key on a handle of its own: 0 when written, else -1.
LONG write_ini(const char* app, const char* key, const void* data, ULONG cb);
