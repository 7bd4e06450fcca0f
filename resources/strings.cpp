// The string table (UTF-8).
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

const PMSTRINGDEF karu3_strings[] = {
    {IDS_NOT_READY, "Laufwerk %c nicht bereit"},
    {IDS_NO_DATA, "Daten fehlen (noch)"},
    {IDS_NO_MORE, "Nicht mehr abfragen? (SETUP-LW)"},
    {IDS_AGAIN, "Das Laufwerk wird wieder abgefragt"},
};
const ULONG karu3_string_count = sizeof karu3_strings / sizeof karu3_strings[0];
