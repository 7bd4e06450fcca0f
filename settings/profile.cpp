// The profile store: get_ini, put_ini and close_ini on the long-lived handle; load_ini and
// write_ini on a handle per call.
#include "settings/profile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/prf.h"
#include "shell/globals.h"
#include "shell/trace.h"

const IniKey window_keys[WINDOW_KEY_COUNT] = {
    {"Pos_Left", 16, 0},
    {"Pos_Bottom", 16, 0},
    {"Pos_Lenght", 450, 0},
    {"Pos_Height", 250, 0},
    {"Col_Background", 0x00808080, 0},
    {"Bar_Height", 8, 0},
    {"Bar_Col", 0x0000FF00, 0},
    {"Bar_Index", 1, 0},
    {"Bar_Index1", 1, 0},
    {"Font_Name", 0, 1},
    {"Prozent", 1, 0},
};

HINI ini_handle = NULLHANDLE;
ULONG ini_is_open = 0;

static const char app_window[] = "KARU3";

// The long-lived handle, opened on first use; 0 when the profile cannot be opened, and the
// next call tries again.
static HINI long_lived_handle(void)
{
    if (!ini_is_open) {
        ini_handle = PrfOpenProfile(hab_main, ini_path.c_str());
        if (!ini_handle) return NULLHANDLE;
        ini_is_open = 1;
    }
    return ini_handle;
}

// The trace line of a row: its key and the first four bytes of the field as a number.
static void trace_row(const char* format, const IniKey& key, const void* field, int line)
{
    ULONG value;
    memcpy(&value, field, sizeof value);
    snprintf(trace_text, sizeof trace_text, format, key.key_name, (unsigned)value);
    trace("get_ini", "profile", line, trace_text);
}

// get_ini: reads one row of window_keys into its field.
int get_ini(UCHAR row, void* field)
{
    if (row >= WINDOW_KEY_COUNT || !field) return INI_FAILED;
    const IniKey& key = window_keys[row];
    HINI hini = long_lived_handle();
    if (!hini) return INI_NO_PROFILE;

    // A number is exactly 4 bytes; a text leaves room for its NUL. Anything else would not
    // fit the field and counts as missing. A 0-byte value is read, and reported below.
    ULONG size = 0;
    bool present = PrfQueryProfileSize(hini, app_window, key.key_name, &size);
    bool fits = key.is_text ? size < FONT_NAME_SIZE : (size == 4 || size == 0);
    if (!present || !fits) {
        if (key.is_text)
            memset(field, 0, FONT_NAME_SIZE);
        else
            memcpy(field, &key.default_value, 4);
        trace_row("AbfrageSize Fehler bei %s -> wert:%0X\n", key, field, 152);
        return INI_DEFAULT;
    }

    // Asking for one byte more than fits shows a value that has grown since the size query
    // (another instance wrote it); it is not used.
    unsigned char value[FONT_NAME_SIZE + 1];
    ULONG capacity = key.is_text ? FONT_NAME_SIZE - 1 : 4;
    ULONG len = capacity + 1;
    bool read = PrfQueryProfileData(hini, app_window, key.key_name, value, &len);
    bool whole = read && len > 0 && (key.is_text ? len <= capacity : len == 4);
    if (whole && key.is_text) {
        memset(field, 0, FONT_NAME_SIZE);
        memcpy(field, value, len);
    } else if (whole) {
        memcpy(field, value, 4);
    } else if (read && len == 0 && key.is_text) {
        memset(field, 0, FONT_NAME_SIZE);  // an empty text, followed by its NUL
    }
    if (!whole) {
        trace_row("Abfragefehler bei %s -> wert:%0X\n", key, field, 160);
        return INI_FAILED;
    }
    return INI_DONE;
}

// put_ini: writes one row of window_keys from its field.
int put_ini(UCHAR row, const void* field)
{
    if (row >= WINDOW_KEY_COUNT || !field) return INI_FAILED;
    const IniKey& key = window_keys[row];
    HINI hini = long_lived_handle();
    if (!hini) return INI_NO_PROFILE;
    ULONG len = key.is_text ? (ULONG)strnlen((const char*)field, FONT_NAME_SIZE - 1) : 4;
    if (!PrfWriteProfileData(hini, app_window, key.key_name, field, len)) {
        trace("put_ini", "profile", 194, "Schreibfehler");
        return INI_FAILED;
    }
    return INI_DONE;
}

// close_ini: closes the long-lived handle once at the end.
int close_ini(void)
{
    if (!ini_is_open) return 0;
    PrfCloseProfile(ini_handle);
    ini_handle = NULLHANDLE;
    ini_is_open = 0;
    return 0;
}

// load_ini: one value of any application, read on a handle of its own.
LONG load_ini(const char* app, const char* key, void* buffer, ULONG cb, ULONG* delivered)
{
    HINI hini = PrfOpenProfile(hab_main, ini_path.c_str());
    if (!hini) {
        trace("load_ini", "profile", 248, "Error OPEN");
        return -1;
    }
    // Read into a copy one byte larger than the buffer: a longer value does not fit and
    // counts as missing, and the buffer keeps its contents.
    LONG result = -1;
    std::vector<unsigned char> value((size_t)cb + 1);
    ULONG len = cb < 0xFFFFFFFFu ? cb + 1 : cb;
    if (buffer && PrfQueryProfileData(hini, app, key, value.data(), &len) && len <= cb) {
        memcpy(buffer, value.data(), len);
        if (delivered) *delivered = len;
        result = 0;
    }
    PrfCloseProfile(hini);
    return result;
}

// write_ini: one value of any application, written on a handle of its own.
LONG write_ini(const char* app, const char* key, const void* data, ULONG cb)
{
    HINI hini = PrfOpenProfile(hab_main, ini_path.c_str());
    if (!hini) return -1;
    LONG result = PrfWriteProfileData(hini, app, key, data, cb) ? 0 : -1;
    PrfCloseProfile(hini);
    return result;
}
