// The string table (UTF-8): each text by its id, in German and in English. To add a text: give
// it an IDS_ id in karu3_dialog.h and a row here with both languages; the program asks for it
// with WinLoadString, which picks the user's language. The catalogue test names every id that
// lacks a text in either language.
#include <cstdarg>
#include <cstdio>

#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Holds the program's messages and labels in two languages and looks them up by id. karu3_text
// searches the rows and returns the stored text; karu3_textf takes that text as a printf format
// and builds a string from it. Both languages of a row must therefore have the same conversions in
// the same order, since the caller passes one set of arguments whatever the language. Leading
// blanks and line breaks, as in "  Stand %s", belong to the text. The table is constant and the
// functions keep no state between calls.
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
    {IDS_DIGIT_GROUP, ".", ","},
    {IDS_DECIMAL_MARK, ",", "."},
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
    {IDS_READ_AT, "%s: Byte %llu: %s", "%s: byte %llu: %s"},
    {IDS_READ_UNREADABLE, "%s: nicht lesbar (Fehler %lu)", "%s: unreadable (error %lu)"},
    {IDS_READ_ERROR, "Lesefehler (Fehler %lu)", "read error (error %lu)"},
    {IDS_READ_NO_MEMORY, "kein Speicher", "out of memory"},
    {IDS_READ_OTHER_DRIVE, "%s: von einem anderen Laufwerk", "%s: from another drive"},
    {IDS_READ_VERSION, "%s: Version %u unbekannt", "%s: version %u unknown"},
    {IDS_READ_SIZES, "Größen stimmen nicht", "the sizes do not agree"},
    {IDS_READ_PACKING, "Prüfsumme oder Packung falsch", "checksum or packing wrong"},
    {IDS_READ_ENDS_EARLY, "Daten enden zu früh", "the data end too early"},
    {IDS_READ_NAME_LONG, "Name zu lang", "name too long"},
    {IDS_READ_TOO_MANY, "zu viele Unterverzeichnisse", "too many subdirectories"},
    {IDS_READ_BAD_NAME, "unzulässiger Name", "name not allowed"},
    {IDS_READ_TRAILING, "Daten hinter dem Ende", "data behind the end"},
    {IDS_READ_PAST_64, "Zahl über 64 Bit", "number over 64 bits"},
    {IDS_READ_DUPLICATE, "Name doppelt", "name given twice"},
    {IDS_READ_TOO_DEEP, "zu tief verschachtelt", "nested too deeply"},
    {IDS_READ_NO_INFO, "Verzeichnis ohne Angaben", "directory without its info"},
    {IDS_READ_LIST_PLACE, "Liste an falscher Stelle", "list in the wrong place"},
    {IDS_READ_EXPORT_EARLY, "Export endet zu früh", "the export ends too early"},
    {IDS_READ_IS_LIST, "Wert ist eine Liste", "the value is a list"},
    {IDS_READ_IS_OBJECT, "Wert ist ein Objekt", "the value is an object"},
    {IDS_READ_OBJECT_PLACE, "Objekt an falscher Stelle", "object in the wrong place"},
    {IDS_READ_NO_NAME, "Eintrag ohne Namen", "entry without a name"},
    {IDS_READ_VERSION_TEXT, "Version ist keine Zahl", "the version is not a number"},
    {IDS_READ_META, "Metadaten sind kein Objekt", "the metadata are not an object"},
    {IDS_READ_ENTRY, "Eintrag ist weder Objekt noch Liste",
     "entry is neither an object nor a list"},
    {IDS_READ_TEXT, "Text statt Zahl", "text instead of a number"},
    {IDS_READ_MAJOR, "falsche Hauptversion", "wrong major version"},
    {IDS_READ_MINOR, "Nebenversion ist keine ganze Zahl",
     "the minor version is not a whole number"},
    {IDS_READ_NUMBER, "Zahl statt Text", "number instead of text"},
    {IDS_READ_NOT_WHOLE, "Zahl ist nicht ganz und positiv", "the number is not whole and positive"},
    {IDS_READ_BOOLEAN, "Wahrheitswert statt Zahl", "truth value instead of a number"},
    {IDS_READ_NAME_MISSING, "Name fehlt", "name missing"},
    {IDS_READ_STOPPED, "abgebrochen", "stopped"},
    {IDS_JSON_OTHER, "kein gültiges JSON", "not valid JSON"},
    {IDS_JSON_EMPTY, "Datei ist leer", "the file is empty"},
    {IDS_JSON_VALUE, "kein JSON-Wert", "not a JSON value"},
    {IDS_JSON_KEY, "Schlüssel fehlt", "key missing"},
    {IDS_JSON_COLON, "':' fehlt", "':' missing"},
    {IDS_JSON_OBJECT_END, "',' oder '}' fehlt", "',' or '}' missing"},
    {IDS_JSON_ARRAY_END, "',' oder ']' fehlt", "',' or ']' missing"},
    {IDS_JSON_UNICODE, "falsches \\u-Zeichen", "bad \\u escape"},
    {IDS_JSON_SURROGATE, "falsches Ersatzzeichenpaar", "bad surrogate pair"},
    {IDS_JSON_ESCAPE, "falsches Fluchtzeichen", "bad escape character"},
    {IDS_JSON_QUOTE, "Text endet nicht", "text does not end"},
    {IDS_JSON_ENCODING, "Text ist kein UTF-8", "text is not UTF-8"},
    {IDS_JSON_NUMBER_BIG, "Zahl zu groß", "number too big"},
    {IDS_JSON_FRACTION, "Nachkommastellen fehlen", "digits after the point missing"},
    {IDS_JSON_EXPONENT, "Exponent fehlt", "exponent missing"},
    {IDS_JSON_CUT, "Datei endet mitten im Export", "the file ends in the middle of the export"},
    {IDS_PATTERN_EMPTY, "leeres Muster", "empty pattern"},
    {IDS_PATTERN_NUL, "Nullbyte im Muster", "NUL byte in the pattern"},
    {IDS_PATTERN_ESCAPE, "\\ am Ende", "\\ at the end"},
    {IDS_PATTERN_BRACKET, "[ ohne ]", "[ without ]"},
    {IDS_PATTERN_CLASS, "unbekannte Zeichenklasse", "unknown character class"},
    {IDS_PATTERN_FNMATCH, "von fnmatch abgelehnt", "refused by fnmatch"},
    {IDS_BOX_OPEN_ERROR, "Open Error", "Open Error"},
    {IDS_BOX_PRINT, "Print/Write", "Print/Write"},
    {IDS_BOX_FATAL, "Fatal Error", "Fatal Error"},
    {IDS_ERR_FATAL, "%s: Fatal Error: %s\n", "%s: Fatal Error: %s\n"},
    {IDS_BOX_CBN_ENTER, "Error on CBN_ENTER", "Error on CBN_ENTER"},
    {IDS_BOX_NOT_CHANGED, "Drive not changed", "Drive not changed"},
    {IDS_BOX_WARNING, "KARU3: Warning", "KARU3: Warning"},
    {IDS_BOX_LITTLE_ERROR, "Little Error", "Little Error"},
    {IDS_PMERR_INVALID_HWND, "Ungültiges Fensterhandle", "Invalid window handle"},
    {IDS_PMERR_INVALID_HAB, "Ungültiger Ankerblock", "Invalid anchor block"},
    {IDS_PMERR_INVALID_PARAMETER, "Ungültiger Parameter", "Invalid parameter"},
    {IDS_PMERR_RESOURCE_NOT_FOUND, "Ressource nicht gefunden", "Resource not found"},
    {IDS_PMERR_INVALID_CLASS, "Unbekannte Fensterklasse", "Unknown window class"},
    {IDS_PMERR_NOT_ON_WINDOW_THREAD, "Aufruf außerhalb des Fenster-Threads",
     "Call outside the window thread"},
    {IDS_PMERR_NO_DISPLAY, "Keine Anzeige vorhanden", "No display"},
    {IDS_PMERR_INVALID_FLAG, "Ungültiges Kennzeichen", "Invalid flag"},
    {IDS_PMERR_PARAMETER_OUT_OF_RANGE, "Parameter außerhalb des Bereichs",
     "Parameter out of range"},
    {IDS_PMERR_INVALID_PRESPARAM, "Ungültiger Darstellungsparameter",
     "Invalid presentation parameter"},
    {IDS_PMERR_INV_HPS, "Ungültiger Präsentationsbereich", "Invalid presentation space"},
    {IDS_PMERR_OTHER, "Fehler im Fenstersystem", "Error in the window system"},
};
// Other files see the table only as an array of unknown size, so they need this count; it follows
// the number of rows by itself.
const ULONG karu3_string_count = sizeof karu3_strings / sizeof karu3_strings[0];

// Searches the table from the top, so the cost grows with the row's position, which is fine for
// messages but adds up in a tight loop. The result points to static data: the caller must not free
// it, and it stays valid for the whole run. The function has to stand below the table, because the
// loop needs the array's size and the header does not give it.
const char* karu3_text(ULONG id)
{
    // Asked anew on each call, so a text follows the language in force at that moment. Whatever is
    // not LANGUAGE_ENGLISH gets the German text.
    bool english = DosQueryLanguage() == LANGUAGE_ENGLISH;
    // The first row with the id wins, so a second row with the same id would never be reached. A
    // row whose English is null falls back to its German text. For example, IDS_DECIMAL_MARK gives
    // "." in English and "," otherwise.
    for (const PMSTRINGDEF& s : karu3_strings)
        if (s.id == id) return english && s.english ? s.english : s.text;
    // An unknown id yields a real string and not null, so karu3_textf can use the result as a
    // format without a check.
    return "";
}

// Formats in two passes, one to measure and one to write, so no text is cut by a fixed buffer. The
// compiler cannot check the arguments, because the format is only found at run time: they must
// match the row's conversions in number, order and type. IDS_TITLE_LEFT_OUT, for example, needs
// two unsigned long long values, and a std::string must be passed as its c_str().
std::string karu3_textf(ULONG id, ...)
{
    // Fetched once for both passes. A second lookup could return the other language, whose length
    // would not fit the measured one.
    const char* format = karu3_text(id);
    va_list args;
    va_start(args, id);
    // The first vsnprintf uses up args, and reading it again would be undefined. The second pass
    // needs its own copy, taken before the first one runs.
    va_list again;
    va_copy(again, args);
    // With a null buffer and size 0 nothing is written, and the result is the length in bytes
    // without the closing NUL. The English IDS_NOT_READY with 'C' gives "Drive C not ready", so cb
    // is 17. An umlaut counts as two bytes in UTF-8. A formatting error gives a negative value.
    int cb = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The test comes before the cast because a negative cb would turn into a huge size_t. An error
    // or an empty result both lead to an empty string.
    std::string text(cb > 0 ? (size_t)cb : 0, '\0');
    // The size includes one byte for the NUL that vsnprintf adds, which lands on the string's own
    // terminator. With 17 in place of 18 the example would lose its last letter and end in "read".
    if (cb > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    // Stands outside the condition because the copy must be ended even when the second pass is
    // skipped.
    va_end(again);
    // An empty string may mean an unknown id, an empty text or a failed format; the caller cannot
    // tell which.
    return text;
}
