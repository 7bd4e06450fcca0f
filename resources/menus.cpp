// Menu 1, the menu bar of the main window, and menu 2, its popup menu.
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Describes the main window's menu bar and three menus that stand on their own, as constant
// tables. Item rows are wrapped with their count in a PMMENUTEMPLATE, a submenu row points to such
// a template, and karu3_menus lists the four top-level menus by id for the registration in
// resources.cpp. The same ID_ value in several menus stands for the same command, so a row can be
// offered in more than one place. A template has to be defined above the row that takes its
// address.
static const PMMENUITEMDEF file_items[] = {
    {ID_FILE, MIS_TEXT, 0, "~Laufwerk\tF5", nullptr},
    {ID_PATHLIST, MIS_TEXT, 0, "~Pfad wählen\tF6", nullptr},
    {ID_LARGEST, MIS_TEXT, 0, "~Größte Dateien\tF7", nullptr},
    {ID_TYPES, MIS_TEXT, 0, "Datei~typen\tF8", nullptr},
    {ID_COMPARE, MIS_TEXT, 0, "~Vergleichen mit ...\tF9", nullptr},
    {ID_PRINT, MIS_TEXT, 0, "~Drucken\tF4", nullptr},
    {ID_SETUP, MIS_TEXT, 0, "Ei~nstellungen", nullptr},
    {ID_END, MIS_TEXT, 0, "~Ende\tF3", nullptr},
};
// The id is 0 because a submenu is reached through the pointer in its parent's row; only the rows
// of karu3_menus carry a menu id. The count comes from the array, here 8, so a new row needs no
// second edit.
static const PMMENUTEMPLATE file_menu = {0, file_items, sizeof file_items / sizeof file_items[0]};

static const PMMENUITEMDEF info_items[] = {
    {ID_INFO_PRODUCT, MIS_TEXT, 0, "~Produkt Information", nullptr},
    {ID_INFO_AUTHOR, MIS_TEXT, 0, "~Autor Information", nullptr},
    {ID_INFO_MORE, MIS_TEXT, 0, "~Weitere Produkte", nullptr},
};
static const PMMENUTEMPLATE info_menu = {0, info_items, sizeof info_items / sizeof info_items[0]};

// Within this menu the tildes mark different letters (Z, V, b, L, N, o, f, W), which is why
// "Voriger" uses its o: "Vor" has the V. The key after the tab is only label text and binds
// nothing, so it has to be kept in step with the accelerator tables. Both separators share one id
// and cannot be told apart by it.
static const PMMENUITEMDEF view_items[] = {
    {ID_BACK, MIS_TEXT, 0, "~Zurück\tAlt+Links", nullptr},
    {ID_FORWARD, MIS_TEXT, 0, "~Vor\tAlt+Rechts", nullptr},
    {ID_PARENT, MIS_TEXT, 0, "Ü~bergeordnet\tRücktaste", nullptr},
    {ID_ROOT, MIS_TEXT, 0, "~Laufwerkswurzel\tPos1", nullptr},
    {ID_SEPARATOR, MIS_SEPARATOR, 0, "", nullptr},
    {ID_NEXT, MIS_TEXT, 0, "~Nächster Eintrag\tAb", nullptr},
    {ID_PREVIOUS, MIS_TEXT, 0, "V~origer Eintrag\tAuf", nullptr},
    {ID_OPEN, MIS_TEXT, 0, "Ö~ffnen\tEingabe", nullptr},
    {ID_SEPARATOR, MIS_SEPARATOR, 0, "", nullptr},
    {ID_GROWTH, MIS_TEXT, 0, "~Wachstum statt Größe\tUmschalt+F9", nullptr},
};
static const PMMENUTEMPLATE view_menu = {0, view_items, sizeof view_items / sizeof view_items[0]};

// Used twice: as the bar's "Eintrag" submenu through entry_menu, and as the menu ID_ENTRYMENU. A
// change here shows in both, while file_entry_items repeats some of these rows and must be edited
// separately.
static const PMMENUITEMDEF entry_items[] = {
    {ID_ENTRY_FILES, MIS_TEXT, 0, "Im ~Dateimanager öffnen\tStrg+Umschalt+O", nullptr},
    {ID_ENTRY_TERMINAL, MIS_TEXT, 0, "~Terminal hier", nullptr},
    {ID_ENTRY_COPY, MIS_TEXT, 0, "~Pfad kopieren\tStrg+C", nullptr},
    {ID_ENTRY_AGAIN, MIS_TEXT, 0, "~Neu einlesen\tStrg+R", nullptr},
    {ID_ENTRY_EXCLUDE, MIS_TEXT, 0, "~Ausschließen", nullptr},
    {ID_SEPARATOR, MIS_SEPARATOR, 0, "", nullptr},
    {ID_ENTRY_TRASH, MIS_TEXT, 0, "In den Papier~korb\tEntf", nullptr},
    {ID_ENTRY_DELETE, MIS_TEXT, 0, "~Endgültig löschen\tUmschalt+Entf", nullptr},
};
static const PMMENUTEMPLATE entry_menu = {0, entry_items,
                                          sizeof entry_items / sizeof entry_items[0]};

// A file of the largest: what applies to a file of the entry's commands, with their keys.
static const PMMENUITEMDEF file_entry_items[] = {
    {ID_ENTRY_FILES, MIS_TEXT, 0, "Im ~Dateimanager öffnen\tStrg+Umschalt+O", nullptr},
    {ID_ENTRY_COPY, MIS_TEXT, 0, "~Pfad kopieren\tStrg+C", nullptr},
    {ID_ENTRY_EXCLUDE, MIS_TEXT, 0, "~Ausschließen", nullptr},
    {ID_SEPARATOR, MIS_SEPARATOR, 0, "", nullptr},
    {ID_ENTRY_TRASH, MIS_TEXT, 0, "In den Papier~korb\tEntf", nullptr},
    {ID_ENTRY_DELETE, MIS_TEXT, 0, "~Endgültig löschen\tUmschalt+Entf", nullptr},
};

// The three items of the original bar keep their places; "Ansicht" follows them.
static const PMMENUITEMDEF bar_items[] = {
    {IDM_FILE, MIS_SUBMENU, 0, "~Datei", &file_menu},
    {ID_SCAN, MIS_TEXT, 0, "~Einlesen", nullptr},
    {IDM_INFO, MIS_SUBMENU, 0, "~Info", &info_menu},
    {IDM_VIEW, MIS_SUBMENU, 0, "~Ansicht", &view_menu},
    {IDM_ENTRY, MIS_SUBMENU, 0, "Ein~trag", &entry_menu},
};

static const PMMENUITEMDEF more_items[] = {
    {ID_FILE, MIS_TEXT, 0, "Laufwerk", nullptr},
    {ID_PATHLIST, MIS_TEXT, 0, "Pfad", nullptr},
    {ID_SETUP, MIS_TEXT, 0, "Einstellungen", nullptr},
};
static const PMMENUTEMPLATE more_menu = {0, more_items, sizeof more_items / sizeof more_items[0]};

// The trailing blank of "Sonstiges " is part of the item's text.
static const PMMENUITEMDEF popup_items[] = {
    {IDM_POPUP_MORE, MIS_SUBMENU, 0, "Sonstiges ", &more_menu},
    {ID_SCAN, MIS_TEXT, 0, "Einlesen", nullptr},
    {ID_PRINT, MIS_TEXT, 0, "Drucken", nullptr},
    {ID_SEPARATOR, MIS_SEPARATOR, 0, "", nullptr},
    {ID_END, MIS_TEXT, 0, "Ende", nullptr},
};

// Constants at file level are private to their file by default in C++; the extern declarations in
// resources.h make this table and its count visible to resources.cpp.
const PMMENUTEMPLATE karu3_menus[] = {
    {ID_MAINWINDOW, bar_items, sizeof bar_items / sizeof bar_items[0]},
    {ID_POPUPMENU, popup_items, sizeof popup_items / sizeof popup_items[0]},
    {ID_ENTRYMENU, entry_items, sizeof entry_items / sizeof entry_items[0]},
    {ID_FILEMENU, file_entry_items, sizeof file_entry_items / sizeof file_entry_items[0]},
};
const ULONG karu3_menu_count = sizeof karu3_menus / sizeof karu3_menus[0];
