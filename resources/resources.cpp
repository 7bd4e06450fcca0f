// Registers the resource tables with the window system.
#include "resources/resources.h"

// Pairs each resource table with its element count in one struct, static so that the address given
// to WinSetResources stays valid after the call.
static const PMRESOURCES all_resources = {
    karu3_menus,    karu3_menu_count,    karu3_accels,  karu3_accel_count,
    karu3_pointers, karu3_pointer_count, karu3_icons,   karu3_icon_count,
    karu3_strings,  karu3_string_count,  karu3_dialogs, karu3_dialog_count,
    karu3_english,  karu3_english_count,
};

BOOL register_resources(void)
{
    return WinSetResources(&all_resources);
}
