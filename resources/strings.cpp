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
    {IDS_TITLE_PROVISIONAL, "  (vorläufig)", "  (provisional)"},
    {IDS_TITLE_LEFT_OUT, "  (ausgelassen: %llu Verz., %llu Dateien)",
     "  (left out: %llu dirs, %llu files)"},
    {IDS_ERR_FAILED, "%s: %s fehlgeschlagen\n", "%s: %s failed\n"},
    {IDS_ERR_NO_LETTER, "karu3: %s: kein Laufwerksbuchstabe mehr frei\n",
     "karu3: %s: no drive letter left\n"},
    {IDS_ERR_NO_DISPLAY,
     "%s: braucht einen Bildschirm (DISPLAY oder WAYLAND_DISPLAY); -E läuft ohne\n",
     "%s: needs a display (DISPLAY or WAYLAND_DISPLAY); -E works without\n"},
    {IDS_ERR_BAD_PATTERN, "karu3: %s: ungültiges Muster \"%s\": %s\n",
     "karu3: %s: invalid pattern \"%s\": %s\n"},
    {IDS_ERR_NOT_FOUND, "nicht gefunden", "not found"},
    {IDS_ERR_NOT_A_FILE, "keine lesbare Datei", "not a readable file"},
    {IDS_ERR_UNREADABLE, "nicht lesbar", "unreadable"},
    {IDS_ERR_PATTERN_FILE, "karu3: --exclude-from=%s: %s\n", "karu3: --exclude-from=%s: %s\n"},
    {IDS_ERR_LARGEST, "karu3: --largest=%s: keine Anzahl von 1 bis %zu\n",
     "karu3: --largest=%s: not a count from 1 to %zu\n"},
    {IDS_ERR_NEEDS_FILE, "karu3: %s braucht eine Datei (- für die Standardausgabe bzw. -eingabe)\n",
     "karu3: %s needs a file (- for standard output or input)\n"},
    {IDS_ERR_OPTION, "%s: %s: Option nicht verstanden (karu3 --help nennt sie)\n",
     "%s: %s: option not understood (karu3 --help lists them)\n"},
    {IDS_ERR_FEWER_SCANS, "karu3: %s weniger als zwei gespeicherte Messungen (%s)\n",
     "karu3: %s fewer than two saved scans (%s)\n"},
    {IDS_ERR_NO_MEMORY, "%s: Speicher beim Einlesen ausgegangen\n",
     "%s: out of memory while scanning\n"},
    {IDS_ERR_EXPORT_CREATE, "karu3: %s: kann nicht geschrieben werden (Fehler %lu)\n",
     "karu3: %s: cannot be written (error %lu)\n"},
    {IDS_ERR_EXPORT_DRIVE, "karu3: %s: Laufwerk %s nicht gelesen\n",
     "karu3: %s: drive %s not read\n"},
    {IDS_ERR_EXPORT_WRITE, "karu3: %s: Schreibfehler (Fehler %lu)\n",
     "karu3: %s: write error (error %lu)\n"},
    {IDS_ERR_SET_ASIDE, "karu3: %s; beiseitegelegt als %s.bad\n",
     "karu3: %s; set aside as %s.bad\n"},
    {IDS_BAD_PATTERN_BOX, "Ungültiges Muster \"%s\": %s", "Invalid pattern \"%s\": %s"},
    {IDS_TYPE_NONE, "(ohne)", "(none)"},
    {IDS_TYPE_REST, "andere", "others"},
    {IDS_TYPES_VIEW, "Dateitypen des Laufwerks", "File types of the drive"},
    {IDS_SINCE, "  seit %s", "  since %s"},
    {IDS_NEW, "neu", "new"},
    {IDS_GONE, "weg", "gone"},
    {IDS_SCAN_LINE, "%s  %s  %llu Dateien", "%s  %s  %llu files"},
    {IDS_NO_SAVED, "keine gespeicherte Messung", "no saved scan"},
};
const ULONG karu3_string_count = sizeof karu3_strings / sizeof karu3_strings[0];

const char* karu3_text(ULONG id)
{
    bool english = DosQueryLanguage() == LANGUAGE_ENGLISH;
    for (const PMSTRINGDEF& s : karu3_strings)
        if (s.id == id) return english && s.english ? s.english : s.text;
    return "";
}
