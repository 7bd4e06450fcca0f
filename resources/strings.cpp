// The string table (UTF-8): each text by its id, in German and in English. To add a text: give
// it an IDS_ id in karu3_dialog.h and a row here with both languages; the program asks for it
// with WinLoadString, which picks the user's language. The catalogue test names every id that
// lacks a text in either language.
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

const PMSTRINGDEF karu3_strings[] = {
    {IDS_NOT_READY, "Laufwerk %c nicht bereit", "Drive %c not ready"},
    {IDS_NO_DATA, "Daten fehlen (noch)", "No data (yet)"},
    {IDS_NO_MORE, "Nicht mehr abfragen? (SETUP-LW)", "Stop asking for it? (SETUP drives)"},
    {IDS_AGAIN, "Das Laufwerk wird wieder abgefragt", "The drive will be asked for again"},
};
const ULONG karu3_string_count = sizeof karu3_strings / sizeof karu3_strings[0];
