// The English of the menus' and dialogs' texts, found by their German text as it stands in
// menus.cpp and dialogs.cpp; the string table (strings.cpp) holds both languages by id.
// To add a text: write it in German in its template, then add its row here with the German
// exactly as there ("~" marks the mnemonic, "\t" starts the accelerator text). Texts without
// words (drive letters, figures, file and font names) and "Segment n" need no row. The
// catalogue test names every text that lacks its English, and every row no template uses.
#include "resources/resources.h"

const PMTEXTDEF karu3_english[] = {
    // Menu bar and its submenus.
    {"~Datei", "~File"},
    {"~Laufwerk\tF5", "~Drive\tF5"},
    {"~Pfad wählen\tF6", "Choose ~path\tF6"},
    {"~Größte Dateien\tF7", "~Largest files\tF7"},
    {"Datei~typen\tF8", "File ~types\tF8"},
    {"~Vergleichen mit ...\tF9", "~Compare with ...\tF9"},
    {"~Drucken\tF4", "P~rint\tF4"},
    {"Ei~nstellungen", "~Settings"},
    {"~Ende\tF3", "E~xit\tF3"},
    {"~Einlesen", "~Scan"},
    {"~Info", "~Info"},
    {"~Produkt Information", "~Product information"},
    {"~Autor Information", "~Author information"},
    {"~Weitere Produkte", "~More products"},
    {"~Ansicht", "~View"},
    {"~Zurück\tAlt+Links", "~Back\tAlt+Left"},
    {"~Vor\tAlt+Rechts", "~Forward\tAlt+Right"},
    {"Ü~bergeordnet\tRücktaste", "~Up one level\tBackspace"},
    {"~Laufwerkswurzel\tPos1", "Drive ~root\tHome"},
    {"~Nächster Eintrag\tAb", "~Next entry\tDown"},
    {"V~origer Eintrag\tAuf", "Pre~vious entry\tUp"},
    {"Ö~ffnen\tEingabe", "~Open\tEnter"},
    {"Ein~trag", "~Entry"},
    {"Im ~Dateimanager öffnen\tStrg+Umschalt+O", "Open in ~file manager\tCtrl+Shift+O"},
    {"~Terminal hier", "~Terminal here"},
    {"~Pfad kopieren\tStrg+C", "~Copy path\tCtrl+C"},
    {"~Neu einlesen\tStrg+R", "~Measure again\tCtrl+R"},
    {"~Ausschließen", "E~xclude"},
    {"In den Papier~korb\tEntf", "Move to t~rash\tDel"},
    {"~Endgültig löschen\tUmschalt+Entf", "~Delete for good\tShift+Del"},
    {"~Wachstum statt Größe\tUmschalt+F9", "~Growth instead of size\tShift+F9"},
    // Popup menu.
    {"Sonstiges ", "More "},
    {"Laufwerk", "Drive"},
    {"Pfad", "Path"},
    {"Einstellungen", "Settings"},
    {"Einlesen", "Scan"},
    {"Drucken", "Print"},
    {"Ende", "Exit"},
    // Dialog titles and buttons.
    {"wähle einen Pfad", "choose a path"},
    {"wähle ein Laufwerk", "choose a drive"},
    {"Vergleichen mit", "Compare with"},
    {"Kein Vergleich", "No comparison"},
    {"KARU Setup", "KARU Setup"},
    {"Produkt Information", "Product information"},
    {"Autor Information", "Author information"},
    {"Weitere Produkte", "More products"},
    {"Abbruch", "Cancel"},
    {"Sichern", "Save"},
    // Setup pages.
    {" Platte bei Programmstart sofort einlesen", " Scan the disk as soon as the program starts"},
    {" Rechte Maustaste startet das Einlesen", " The right mouse button starts a scan"},
    {" Jede Messung speichern (Vergleich, schneller Start)",
     " Save each scan (comparison, quick start)"},
    {" Startlaufwerk", " Start drive"},
    {" Nur lesen (kein Papierkorb, kein Löschen)", " Read only (no trash, no delete)"},
    {"Maximale Länge der Pfadanzeige in der Anzeige (0=keine Begrenzung)",
     "Longest path shown in the display (0 = no limit)"},
    {"einspaltig", "one column"},
    {"zweispaltig", "two columns"},
    {"dreispaltig", "three columns"},
    {"Prozentanzeige", "Shares in percent"},
    {"Definition der Kreissegmentfarben", "Colours of the pie's slices"},
    {"Laufwerke nicht anzeigen (z.B. CD-ROM)", "Drives not to show (e.g. CD-ROM)"},
    {"Datei in die gedruckt wird,", "File the report is printed to,"},
    {"kann PRN oder Dateiname sein.", "may be PRN or a file name."},
    {"Beim Einlesen auslassen (Shell-Muster):", "Leave out while scanning (shell patterns):"},
    {"Hinzufügen", "Add"},
    {"Größte Dateien", "Largest files"},
    {"~Zeigen", "~Show"},
    {"Nach ~Größe", "By ~size"},
    {"Nach ~Datum", "By ~date"},
    {"Dateitypen", "File types"},
    {"Als ~Torte", "As ~pie"},
    {"Entfernen", "Remove"},
    {" Cache-Verzeichnisse auslassen", " Leave out cache directories"},
    // Information dialogs.
    {"Misst ein ganzes Laufwerk und zeigt als Tortengrafik, wo der Platz bleibt: die Dateien eines "
     "Verzeichnisses und jedes seiner Unterverzeichnisse, das größte zuerst, mit Größe und Anteil.",
     "Measures a whole drive and shows as a pie chart where the space goes: a directory's files "
     "and each of its subdirectories, the biggest first, with size and share."},
    {"Geschrieben und gepflegt vom KARU3-Projekt. Fehlerberichte und Wünsche nimmt das Projekt "
     "gern entgegen.",
     "Written and kept by the KARU3 project. The project welcomes bug reports and wishes."},
    {"karu3post: weckt ein laufendes KARU3 über seine Semaphoren, damit es neu zeichnet, neu "
     "einliest oder den Fortschritt zeigt.",
     "karu3post: wakes a running KARU3 through its semaphores, so that it draws again, scans "
     "again or shows its progress."},
    {"karu3pal: eine Palette von Farben und Schriften, die sich auf die Fenster von KARU3 ziehen "
     "lassen.",
     "karu3pal: a palette of colours and fonts to drag onto the windows of KARU3."},
};
const ULONG karu3_english_count = sizeof karu3_english / sizeof karu3_english[0];
