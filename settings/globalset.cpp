// Start-up's reading of the "Global" settings, each value checked before it is used.
#include "settings/globalset.h"

#include <cstring>
#include <string>
#include <vector>

#include "scan/exclude.h"
#include "settings/profile.h"
#include "shell/globals.h"

static const char app_global[] = "Global";

// A 16-bit switch, taken only when the profile holds exactly its two bytes.
static int load_switch(const char* key, std::atomic<USHORT>& setting)
{
    USHORT value = setting;
    ULONG len = 0;
    if (load_ini(app_global, key, &value, sizeof value, &len) != 0 || len != sizeof value) return 0;
    setting = value;
    return 1;
}

static int load_number(const char* key, ULONG* value)
{
    ULONG len = 0;
    return load_ini(app_global, key, value, sizeof *value, &len) == 0 && len == sizeof *value;
}

// A drive letter; a lower-case one counts as its capital, anything else as missing.
static int load_start_drive(void)
{
    char letter = 0;
    ULONG len = 0;
    if (load_ini(app_global, "Start_Drive", &letter, 1, &len) != 0 || len != 1) return 0;
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    Start_Drive = letter;
    return 1;
}

// A text that ends within its 64 bytes; DruckerName always stays NUL-terminated.
static int load_printer_name(void)
{
    char name[sizeof DruckerName];
    ULONG len = 0;
    int taken = load_ini(app_global, "DruckerName", name, sizeof name, &len) == 0 &&
                memchr(name, '\0', len) != nullptr;
    if (taken) {
        memset(DruckerName, 0, sizeof DruckerName);
        strcpy(DruckerName, name);
    }
    DruckerName[sizeof DruckerName - 1] = '\0';
    return taken;
}

// The legend's columns: 1 to 3; anything else counts as missing.
static int load_columns(void)
{
    USHORT columns = 0;
    ULONG len = 0;
    if (load_ini(app_global, "Spalten", &columns, sizeof columns, &len) != 0 ||
        len != sizeof columns)
        return 0;
    if (columns < 1 || columns > 3) return 0;
    Spalten = columns;
    return 1;
}

// The stored exclusions; a profile written before them has neither key and excludes nothing.
static int load_exclusions(void)
{
    std::vector<char> value(kExcludeValueMax);
    ULONG len = 0;
    int taken = 0;
    if (load_ini(app_global, "Exclude", value.data(), (ULONG)value.size(), &len) == 0) {
        std::vector<std::string> patterns = unpack_patterns(value.data(), len);
        std::lock_guard<std::mutex> hold(exclude_lock);
        Exclude_Patterns = patterns;
        taken++;
    }
    USHORT caches = 0;
    if (load_ini(app_global, "Exclude_Caches", &caches, sizeof caches, &len) == 0 &&
        len == sizeof caches && caches <= 1) {
        Exclude_Caches = caches;
        taken++;
    }
    return taken;
}

// load_global_settings: the "Global" keys in start-up's order.
int load_global_settings(void)
{
    int taken = load_switch("Auto_Start", Auto_Start);
    taken += load_switch("Mousing_Scan_yes", Mousing_Scan_yes);
    taken += load_switch("Start_LW_yes", Start_LW_yes);
    taken += load_start_drive();
    ULONG value = No_Drive;
    if (load_number("No_Drive", &value)) {
        No_Drive = value & NO_DRIVE_BITS;  // A:, B: and bits past Z: name no drive
        taken++;
    }
    value = Max_Path_Len;
    if (load_number("Max_Path_Len", &value)) {
        Max_Path_Len = value;
        taken++;
    }
    taken += load_printer_name();
    taken += load_columns();
    taken += load_switch("Scan_Save", Scan_Save);
    taken += load_exclusions();
    taken += load_switch("Read_Only", Read_Only_Box);
    return taken;
}
