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

// The 4 bytes of a number row's field.
static ULONG number_of(const WindowSettingsRec* s, int row)
{
    switch (row) {
        case 0:
            return (ULONG)s->Pos_Left.load();
        case 1:
            return (ULONG)s->Pos_Bottom.load();
        case 2:
            return (ULONG)s->Pos_Lenght.load();
        case 3:
            return (ULONG)s->Pos_Height.load();
        case 4:
            return s->Col_Background.load();
        case 5:
            return (ULONG)s->Bar_Height.load();
        case 6:
            return s->Bar_Col.load();
        case 7:
            return (ULONG)s->Bar_Index.load();
        case 8:
            return (ULONG)s->Bar_Index1.load();
        case 10:
            return (ULONG)s->Prozent.load();
    }
    return 0;
}

static void set_number(WindowSettingsRec* s, int row, ULONG value)
{
    switch (row) {
        case 0:
            s->Pos_Left = (LONG)value;
            break;
        case 1:
            s->Pos_Bottom = (LONG)value;
            break;
        case 2:
            s->Pos_Lenght = (LONG)value;
            break;
        case 3:
            s->Pos_Height = (LONG)value;
            break;
        case 4:
            s->Col_Background = value;
            break;
        case 5:
            s->Bar_Height = (LONG)value;
            break;
        case 6:
            s->Bar_Col = value;
            break;
        case 7:
            s->Bar_Index = (LONG)value;
            break;
        case 8:
            s->Bar_Index1 = (LONG)value;
            break;
        case 10:
            s->Prozent = (LONG)value;
            break;
    }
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
