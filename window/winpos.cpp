// load_window_settings and save_window_settings: WindowSettings row by row through the
// long-lived profile handle.
#include "window/winpos.h"

#include <cstring>

#include "platform/gpi.h"
#include "settings/profile.h"

#define ROW_BAR_INDEX1 8
#define ROW_FONT_NAME 9

static const UCHAR load_order[WINDOW_KEY_COUNT] = {0, 1, 2, 3, 9, 4, 5, 6, 7, 8, 10};
static const UCHAR save_order[WINDOW_KEY_COUNT] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8, 10};

// What each row held after the load, and whether it came from the profile (or its default).
// A row the profile could not give is only in memory; writing it back unchanged would put
// zeros over a profile that was busy or missing for a moment.
static bool row_in_profile[WINDOW_KEY_COUNT];
static ULONG loaded_number[WINDOW_KEY_COUNT];
static char loaded_font[FONT_NAME_SIZE];

// The field of a number row: a signed or an unsigned one.
struct NumberField {
    std::atomic<LONG>* as_signed;
    std::atomic<ULONG>* as_unsigned;
};

static NumberField field_of(const WindowSettingsRec* settings, int row)
{
    WindowSettingsRec* s = const_cast<WindowSettingsRec*>(settings);
    switch (row) {
        case 0:
            return {&s->Pos_Left, nullptr};
        case 1:
            return {&s->Pos_Bottom, nullptr};
        case 2:
            return {&s->Pos_Lenght, nullptr};
        case 3:
            return {&s->Pos_Height, nullptr};
        case 4:
            return {nullptr, &s->Col_Background};
        case 5:
            return {&s->Bar_Height, nullptr};
        case 6:
            return {nullptr, &s->Bar_Col};
        case 7:
            return {&s->Bar_Index, nullptr};
        case 8:
            return {&s->Bar_Index1, nullptr};
        default:
            return {&s->Prozent, nullptr};
    }
}

// The 4 bytes of a number row's field, as the profile holds them.
static ULONG number_of(const WindowSettingsRec* settings, int row)
{
    NumberField f = field_of(settings, row);
    return f.as_signed ? (ULONG)f.as_signed->load() : f.as_unsigned->load();
}

static void set_number(WindowSettingsRec* settings, int row, ULONG value)
{
    NumberField f = field_of(settings, row);
    if (f.as_signed)
        *f.as_signed = (LONG)value;
    else
        *f.as_unsigned = value;
}

// The profile that get_ini and put_ini open; a new name closes the handle on the old one.
static void use_profile(const std::string& ini_file)
{
    if (ini_file == ini_path) return;
    close_ini();
    ini_path = ini_file;
}

// load_window_settings: every row in the order position, font, colours and bar, percentage.
int load_window_settings(WindowSettingsRec* settings, const std::string& ini_file)
{
    use_profile(ini_file);
    int result = 0;
    for (UCHAR row : load_order) {
        int rc;
        if (row == ROW_FONT_NAME) {
            rc = get_ini(row, settings->Font_Name);
            settings->Font_Name[FONT_NAME_SIZE - 1] = '\0';
            memcpy(loaded_font, settings->Font_Name, FONT_NAME_SIZE);
        } else {
            ULONG value = number_of(settings, row);
            rc = get_ini(row, &value);
            // The bar is painted with this index: only an entry of the default table will do.
            LONG index = (LONG)value;
            if (row == ROW_BAR_INDEX1 && rc == INI_DONE &&
                (index < CLR_BACKGROUND || index > CLR_PALEGRAY)) {
                value = window_keys[row].default_value;
                rc = INI_DEFAULT;
            }
            set_number(settings, row, value);
            loaded_number[row] = value;
        }
        row_in_profile[row] = rc != INI_NO_PROFILE;
        if (rc == INI_NO_PROFILE) result = -1;
    }
    return result;
}

static bool changed_since_load(const WindowSettingsRec* settings, int row)
{
    if (row == ROW_FONT_NAME) return strncmp(settings->Font_Name, loaded_font, FONT_NAME_SIZE) != 0;
    return number_of(settings, row) != loaded_number[row];
}

// save_window_settings: position, background, font (when set), bar, percentage.
int save_window_settings(WindowSettingsRec* settings, const std::string& ini_file)
{
    use_profile(ini_file);
    int result = 0;
    for (UCHAR row : save_order) {
        if (row == ROW_FONT_NAME && settings->Font_Name[0] == '\0') continue;
        if (!row_in_profile[row] && !changed_since_load(settings, row)) continue;
        int rc;
        if (row == ROW_FONT_NAME) {
            rc = put_ini(row, settings->Font_Name);
        } else {
            ULONG value = number_of(settings, row);
            rc = put_ini(row, &value);
        }
        // Once written, the profile holds the row as memory does.
        if (rc == INI_DONE)
            row_in_profile[row] = true;
        else
            result = -1;
    }
    return result;
}
