// The string table (UTF-8): each text by its id, in German and in English. To add a text: give
// it an IDS_ id in karu3_dialog.h and a row here with both languages; the program asks for it
// with WinLoadString, which picks the user's language. The catalogue test names every id that
// lacks a text in either language.
#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

const PMSTRINGDEF karu3_strings[] = {
    {IDS_NOT_READY, "Laufwerk %c nicht bereit", "Drive %c not ready"},
    {IDS_NO_DATA, "Daten fehlen (noch)", "No data (yet)"},
    {IDS_NO_MORE, "Nicht mehr abfragen? (SETUP-LW)", "Stop asking for it? (SETUP drives)"},
    {IDS_AGAIN, "Das Laufwerk wird wieder abgefragt", "The drive will be asked for again"},
    {IDS_TAB_START, "Start", "Start"},
    {IDS_TAB_PATH, "Pfad", "Path"},
    {IDS_TAB_COLOUR, "Farbe", "Colour"},
    {IDS_TAB_DRIVES, "LW", "Drives"},
    {IDS_TAB_PRINT, "Druck", "Print"},
    {IDS_TAB_EXCLUDE, "Ausschluss", "Exclude"},
    {IDS_STATUS_START, "Startverhalten", "Start behaviour"},
    {IDS_STATUS_PATH, "Pfadlänge der Grafik", "Path length in the chart"},
    {IDS_STATUS_COLOUR, "Segmentfarben", "Slice colours"},
    {IDS_STATUS_DRIVES, "Laufwerke", "Drives"},
    {IDS_STATUS_PRINT, "Drucker/Dateiname", "Printer/file name"},
    {IDS_STATUS_EXCLUDE, "Auszulassende Verzeichnisse und Dateien",
     "Directories and files to leave out"},
    {IDS_TIP_OWN, " (Dateien direkt darin)", " (the files directly in it)"},
    {IDS_TIP_BYTES, "%s: %s (%s Bytes)\n", "%s: %s (%s bytes)\n"},
    {IDS_TIP_SIZE, "Dateigröße", "File size"},
    {IDS_TIP_ALLOC, "Belegt", "Allocated"},
    {IDS_TIP_SLACK, "Verschnitt", "Slack"},
    {IDS_TIP_FILES, "Dateien direkt darin: %s", "Files directly in it: %s"},
    {IDS_TIP_TREE_FILES, ", darunter insgesamt: %s", ", below it in all: %s"},
    {IDS_TIP_SHARE, "\nAnteil: %.1f %%", "\nShare: %.1f %%"},
    {IDS_LEGEND_REST, "... %ld weitere,%s", "... %ld more,%s"},
    {IDS_TITLE_SAVED, "  Stand %s", "  as of %s"},
    {IDS_TITLE_LEFT_OUT, "  (ausgelassen: %llu Verz., %llu Dateien)",
     "  (left out: %llu dirs, %llu files)"},
};
const ULONG karu3_string_count = sizeof karu3_strings / sizeof karu3_strings[0];

const char* karu3_text(ULONG id)
{
    bool english = DosQueryLanguage() == LANGUAGE_ENGLISH;
    for (const PMSTRINGDEF& s : karu3_strings)
        if (s.id == id) return english && s.english ? s.english : s.text;
    return "";
}
