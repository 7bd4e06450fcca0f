// Dialog templates of the program: path list, drive selection, setup notebook and its pages,
// information dialogs. Positions and sizes in dialog units, origin at the lower left.
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Describes the program's dialogs as constant data: each has an array of controls, and dialogs[]
// joins these arrays with title, place, frame and colours or fonts. Other code reaches them
// through karu3_dialogs and karu3_dialog_count at the end. The German texts double as lookup keys
// for the English ones in english.cpp, so a wording changed here, even by a leading space, must be
// changed there too. The style and count macros come first because the arrays are built from them.
#define VIS WS_VISIBLE
// One line, as DT_WORDBREAK is absent. In Presentation Manager DT_LEFT is zero, which is why the
// information dialogs can add DT_CENTER to this for their headings.
#define TEXT (SS_TEXT | DT_LEFT | DT_TOP | VIS)
// The control must be tall enough for the broken lines: the long label of page 2000 gets 20 units,
// twice the 10 of a single line.
#define WRAPPED (SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | VIS)
// The button flips its own check mark on a click, so no code has to. DRIVE_BOX spells out its
// style instead and leaves out WS_TABSTOP.
#define CHECK (BS_AUTOCHECKBOX | WS_TABSTOP | VIS)
// Without WS_GROUP the button stays in the group of the control before it: in the comparison
// dialog "Abbruch" and "Kein Vergleich" join the group that "~OK" opens.
#define PUSH (BS_PUSHBUTTON | WS_TABSTOP | VIS)
// BS_DEFAULT makes this the button that Enter presses, so a dialog should hold one at most. The
// setup dialog has none and uses PUSH for both of its buttons.
#define DEFPUSH (BS_PUSHBUTTON | BS_DEFAULT | WS_GROUP | WS_TABSTOP | VIS)
// Works on the name of a real array only; a pointer would compile and give a wrong count. Rows
// without presentation parameters therefore write nullptr and 0 by hand.
#define COUNT(a) (sizeof a / sizeof a[0])

// ---- 100: path list ---------------------------------------------------------------------

static const PMCONTROLDEF path_controls[] = {
    {WC_LISTBOX, LS_HORZSCROLL | WS_GROUP | WS_TABSTOP | VIS, ID_PATHLIST_LIST, "", 3, 17, 176, 112,
     nullptr, 0},
    {WC_BUTTON, PUSH, DID_CANCEL, "Abbruch", 45, 1, 40, 14, nullptr, 0},
    {WC_BUTTON, DEFPUSH, DID_OK, "~OK", 3, 1, 40, 14, nullptr, 0},
};

// ---- 130: the saved scan to compare with ---------------------------------------------

static const PMCONTROLDEF compare_controls[] = {
    {WC_LISTBOX, LS_HORZSCROLL | WS_GROUP | WS_TABSTOP | VIS, ID_COMPARE_LIST, "", 3, 17, 196, 112,
     nullptr, 0},
    {WC_BUTTON, DEFPUSH, DID_OK, "~OK", 3, 1, 40, 14, nullptr, 0},
    {WC_BUTTON, PUSH, DID_CANCEL, "Abbruch", 45, 1, 40, 14, nullptr, 0},
    {WC_BUTTON, PUSH, ID_COMPARE_NONE, "Kein Vergleich", 87, 1, 64, 14, nullptr, 0},
};

// ---- 300: drive selection ---------------------------------------------------------------

// A fixed-pitch font, so the columns of the drive lines align.
static const PMPRESPARAMDEF drive_font[] = {{PP_FONTNAMESIZE, 0, "8.System VIO"}};
// CBS_SIMPLE keeps the list open all the time, so the 84 units cover the entry field and the list
// together. The box spans y 15 to 99 in a dialog 100 high, just above the buttons, which end at
// 15.
static const PMCONTROLDEF drive_controls[] = {
    {WC_COMBOBOX, CBS_SIMPLE | WS_GROUP | WS_TABSTOP | VIS, ID_DRIVE_COMBO, "Laufwerk", 2, 15, 298,
     84, drive_font, COUNT(drive_font)},
    {WC_BUTTON, DEFPUSH, DID_OK, "~OK", 2, 1, 40, 14, nullptr, 0},
    {WC_BUTTON, PUSH, DID_CANCEL, "Abbruch", 44, 1, 40, 14, nullptr, 0},
};

// ---- 103: setup notebook ----------------------------------------------------------------

static const PMPRESPARAMDEF setup_colours[] = {
    {PP_BACKGROUNDCOLOR, 0xE29885, nullptr}};  // 226, 152, 133
// Goes to the notebook control alone; the two buttons beside it in setup_controls pass no
// parameters of their own.
static const PMPRESPARAMDEF notebook_font[] = {{PP_FONTNAMESIZE, 0, ".symbol"}};
// The notebook is empty here, since its pages are templates of their own, built with PAGE. It is
// 293 units wide and a page 220, which leaves 73 for the tabs on the right and the edges.
// "Sichern" carries DID_OK, so it arrives as the ordinary OK command.
static const PMCONTROLDEF setup_controls[] = {
    {WC_NOTEBOOK,
     BKS_BACKPAGESBR | BKS_MAJORTABRIGHT | BKS_STATUSTEXTCENTER | BKS_TABTEXTCENTER |
         BKS_SQUARETABS | WS_TABSTOP | VIS,
     ID_SETUP_NOTEBOOK, "", 1, 21, 293, 172, notebook_font, COUNT(notebook_font)},
    {WC_BUTTON, PUSH, DID_OK, "Sichern", 3, 2, 59, 16, nullptr, 0},
    {WC_BUTTON, PUSH, DID_CANCEL, "Abbruch", 67, 2, 59, 16, nullptr, 0},
};

// The height of a drop-down list includes its opened part: from y 23 it reaches 67, so the closed
// field sits at the top, level with " Startlaufwerk" at 55 to 65. That check box is only 76 wide
// and ends at x 81, clear of the list at 101.
static const PMCONTROLDEF page1000_controls[] = {
    {WC_BUTTON, CHECK, ID_READ_ONLY, " Nur lesen (kein Papierkorb, kein Löschen)", 5, 108, 212, 10,
     nullptr, 0},
    {WC_BUTTON, CHECK, ID_AUTO_START, " Platte bei Programmstart sofort einlesen", 5, 95, 212, 10,
     nullptr, 0},
    {WC_BUTTON, CHECK, ID_MOUSING_SCAN, " Rechte Maustaste startet das Einlesen", 5, 81, 212, 10,
     nullptr, 0},
    {WC_BUTTON, CHECK, ID_SCAN_SAVE, " Jede Messung speichern (Vergleich, schneller Start)", 5, 68,
     212, 10, nullptr, 0},
    {WC_BUTTON, CHECK, ID_START_LW_YES, " Startlaufwerk", 5, 55, 76, 10, nullptr, 0},
    {WC_COMBOBOX, CBS_DROPDOWNLIST | WS_TABSTOP | VIS, ID_START_DRIVE, "Z", 101, 23, 27, 44,
     nullptr, 0},
};

// WS_GROUP on "einspaltig" alone ties the three radio buttons together, so that choosing one
// clears the other two. A control with WS_GROUP put between them would split the set and allow two
// choices at once.
static const PMCONTROLDEF page2000_controls[] = {
    {WC_STATIC, WRAPPED, ID_STATIC_TEXT,
     "Maximale Länge der Pfadanzeige in der Anzeige (0=keine Begrenzung)", 13, 93, 165, 20, nullptr,
     0},
    {WC_ENTRYFIELD, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | VIS, ID_MAX_PATH_LEN, "0", 15, 83, 32,
     8, nullptr, 0},
    {WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | VIS, ID_ONE_COLUMN, "einspaltig", 13,
     65, 80, 10, nullptr, 0},
    {WC_BUTTON, BS_AUTORADIOBUTTON | WS_TABSTOP | VIS, ID_TWO_COLUMNS, "zweispaltig", 13, 52, 80,
     10, nullptr, 0},
    {WC_BUTTON, BS_AUTORADIOBUTTON | WS_TABSTOP | VIS, ID_THREE_COLUMNS, "dreispaltig", 13, 40, 80,
     10, nullptr, 0},
    {WC_BUTTON, CHECK, ID_PROZENT, "Prozentanzeige", 13, 20, 92, 10, nullptr, 0},
};

// Segment k in three columns of ten: x 7, 60, 113; y from 112 down in steps of 12.
#define SEGMENT(k, label)                                                                     \
    {                                                                                         \
        WC_STATIC, TEXT | WS_GROUP, ID_FIRST_SEGMENT + (k)-1, label, 7 + 53 * (((k)-1) / 10), \
            112 - 12 * (((k)-1) % 10), 50, 10, nullptr, 0                                     \
    }
// Set on the page and not on the 30 fields, which pass nullptr: in Presentation Manager a control
// without a colour of its own takes its owner's.
static const PMPRESPARAMDEF page4000_colours[] = {
    {PP_FOREGROUNDCOLOR, 0x000000, nullptr},
    {PP_BACKGROUNDCOLOR, 0xD3D3D3, nullptr},  // 211, 211, 211
};
// The ids run without gaps, so field k is reached as ID_FIRST_SEGMENT + k - 1, and the rows must
// match SEGMENT_FIELDS. Segment 11 gets id 4511 at x 60, y 112, the top of the second column;
// segment 30 gets id 4530 at x 113, y 112 - 12 * 9 = 4. The ten rows and the heading above them
// make this page 136 high, not 130.
static const PMCONTROLDEF page4000_controls[] = {
    {WC_STATIC, SS_TEXT | DT_LEFT | DT_VCENTER | WS_GROUP | VIS, ID_STATIC_TEXT,
     "Definition der Kreissegmentfarben", 7, 124, 161, 8, nullptr, 0},
    SEGMENT(1, "Segment 1"),
    SEGMENT(2, "Segment 2"),
    SEGMENT(3, "Segment 3"),
    SEGMENT(4, "Segment 4"),
    SEGMENT(5, "Segment 5"),
    SEGMENT(6, "Segment 6"),
    SEGMENT(7, "Segment 7"),
    SEGMENT(8, "Segment 8"),
    SEGMENT(9, "Segment 9"),
    SEGMENT(10, "Segment 10"),
    SEGMENT(11, "Segment 11"),
    SEGMENT(12, "Segment 12"),
    SEGMENT(13, "Segment 13"),
    SEGMENT(14, "Segment 14"),
    SEGMENT(15, "Segment 15"),
    SEGMENT(16, "Segment 16"),
    SEGMENT(17, "Segment 17"),
    SEGMENT(18, "Segment 18"),
    SEGMENT(19, "Segment 19"),
    SEGMENT(20, "Segment 20"),
    SEGMENT(21, "Segment 21"),
    SEGMENT(22, "Segment 22"),
    SEGMENT(23, "Segment 23"),
    SEGMENT(24, "Segment 24"),
    SEGMENT(25, "Segment 25"),
    SEGMENT(26, "Segment 26"),
    SEGMENT(27, "Segment 27"),
    SEGMENT(28, "Segment 28"),
    SEGMENT(29, "Segment 29"),
    SEGMENT(30, "Segment 30"),
};

// Drive 'A' + n (n = 2 .. 25) in four columns of six: x 13, 55, 97, 139; y 104 down by 17.
#define DRIVE_BOX(n, label)                                                                       \
    {                                                                                             \
        WC_BUTTON, BS_AUTOCHECKBOX | VIS, ID_NO_DRIVE_BASE + (n), label, 13 + 42 * (((n)-2) / 6), \
            104 - 17 * (((n)-2) % 6), 24, 10, nullptr, 0                                          \
    }
// Number and letter are given separately, so they must be kept in step by hand. "I" is n = 8: id
// 5109, x 13 + 42 = 55, y 104. "Z" is n = 25: id 5126, x 139, y 104 - 17 * 5 = 19. The formula
// needs n from 2 up; n = 1 would give y 121, on top of the heading.
static const PMCONTROLDEF page5000_controls[] = {
    {WC_STATIC, WRAPPED, ID_STATIC_TEXT, "Laufwerke nicht anzeigen (z.B. CD-ROM)", 13, 117, 197, 10,
     nullptr, 0},
    DRIVE_BOX(2, "C"),
    DRIVE_BOX(3, "D"),
    DRIVE_BOX(4, "E"),
    DRIVE_BOX(5, "F"),
    DRIVE_BOX(6, "G"),
    DRIVE_BOX(7, "H"),
    DRIVE_BOX(8, "I"),
    DRIVE_BOX(9, "J"),
    DRIVE_BOX(10, "K"),
    DRIVE_BOX(11, "L"),
    DRIVE_BOX(12, "M"),
    DRIVE_BOX(13, "N"),
    DRIVE_BOX(14, "O"),
    DRIVE_BOX(15, "P"),
    DRIVE_BOX(16, "Q"),
    DRIVE_BOX(17, "R"),
    DRIVE_BOX(18, "S"),
    DRIVE_BOX(19, "T"),
    DRIVE_BOX(20, "U"),
    DRIVE_BOX(21, "V"),
    DRIVE_BOX(22, "W"),
    DRIVE_BOX(23, "X"),
    DRIVE_BOX(24, "Y"),
    DRIVE_BOX(25, "Z"),
};

// The sentence is split over two controls, and each half is translated by itself, so the English
// has to break at the same place.
static const PMCONTROLDEF page6000_controls[] = {
    {WC_STATIC, TEXT, ID_STATIC_TEXT, "Datei in die gedruckt wird,", 10, 109, 153, 8, nullptr, 0},
    {WC_STATIC, TEXT, ID_STATIC_TEXT, "kann PRN oder Dateiname sein.", 10, 96, 153, 8, nullptr, 0},
    {WC_ENTRYFIELD, ES_MARGIN | ES_AUTOSCROLL | ES_AUTOTAB | WS_GROUP | WS_TABSTOP | VIS,
     ID_DRUCKER_NAME, "DEFAULT.DAT", 12, 80, 149, 8, nullptr, 0},
};

// The list starts empty, as a template carries no items. The pattern field opens a group that both
// buttons share. "Entfernen" ends at x 210, flush with the right edge of the list.
static const PMCONTROLDEF page7000_controls[] = {
    {WC_STATIC, TEXT, ID_STATIC_TEXT, "Beim Einlesen auslassen (Shell-Muster):", 10, 117, 200, 8,
     nullptr, 0},
    {WC_LISTBOX, LS_HORZSCROLL | WS_GROUP | WS_TABSTOP | VIS, ID_EXCLUDE_LIST, "", 10, 50, 200, 64,
     nullptr, 0},
    {WC_ENTRYFIELD, ES_MARGIN | ES_AUTOSCROLL | WS_GROUP | WS_TABSTOP | VIS, ID_EXCLUDE_PATTERN, "",
     12, 36, 94, 8, nullptr, 0},
    {WC_BUTTON, PUSH, ID_EXCLUDE_ADD, "Hinzufügen", 111, 33, 50, 14, nullptr, 0},
    {WC_BUTTON, PUSH, ID_EXCLUDE_REMOVE, "Entfernen", 163, 33, 47, 14, nullptr, 0},
    {WC_BUTTON, CHECK, ID_EXCLUDE_CACHES, " Cache-Verzeichnisse auslassen", 10, 15, 200, 10,
     nullptr, 0},
};

// ---- 400, 410, 420: information ---------------------------------------------------------

static const PMCONTROLDEF info_product_controls[] = {
    {WC_STATIC, TEXT | DT_CENTER, ID_STATIC_TEXT, "KARU3 V1.42", 5, 74, 200, 10, nullptr, 0},
    {WC_STATIC, WRAPPED, ID_STATIC_TEXT,
     "Misst ein ganzes Laufwerk und zeigt als Tortengrafik, wo der Platz bleibt: die Dateien eines "
     "Verzeichnisses und jedes seiner Unterverzeichnisse, das größte zuerst, mit Größe und Anteil.",
     5, 22, 200, 48, nullptr, 0},
    {WC_BUTTON, DEFPUSH, DID_OK, "~OK", 5, 3, 40, 14, nullptr, 0},
};
// Uses the same layout as the product dialog and repeats its version heading, so a new version
// number has to be entered in both. The adjacent literals form one string, and the key in
// english.cpp must equal the joined text.
static const PMCONTROLDEF info_author_controls[] = {
    {WC_STATIC, TEXT | DT_CENTER, ID_STATIC_TEXT, "KARU3 V1.42", 5, 74, 200, 10, nullptr, 0},
    {WC_STATIC, WRAPPED, ID_STATIC_TEXT,
     "Geschrieben und gepflegt vom KARU3-Projekt. Fehlerberichte und Wünsche nimmt das Projekt "
     "gern entgegen.",
     5, 22, 200, 48, nullptr, 0},
    {WC_BUTTON, DEFPUSH, DID_OK, "~OK", 5, 3, 40, 14, nullptr, 0},
};
// With no heading, the two texts share the space above the button: y 22 to 50 and 52 to 82 in a
// dialog 90 high. A longer text needs a taller box and moves its neighbour.
static const PMCONTROLDEF info_more_controls[] = {
    {WC_STATIC, WRAPPED, ID_STATIC_TEXT,
     "karu3post: weckt ein laufendes KARU3 über seine Semaphoren, damit es neu zeichnet, neu "
     "einliest oder den Fortschritt zeigt.",
     5, 52, 200, 30, nullptr, 0},
    {WC_STATIC, WRAPPED, ID_STATIC_TEXT,
     "karu3pal: eine Palette von Farben und Schriften, die sich auf die Fenster von KARU3 ziehen "
     "lassen.",
     5, 22, 200, 28, nullptr, 0},
    {WC_BUTTON, DEFPUSH, DID_OK, "~OK", 5, 3, 40, 14, nullptr, 0},
};

// ---- 440, 450: the largest files and the file types of the last scan ----------------------

static const PMCONTROLDEF largest_controls[] = {
    {WC_LISTBOX, LS_HORZSCROLL | WS_GROUP | WS_TABSTOP | VIS, ID_LARGEST_LIST, "", 2, 19, 298, 120,
     drive_font, COUNT(drive_font)},
    {WC_BUTTON, DEFPUSH, DID_OK, "~Zeigen", 2, 2, 44, 14, nullptr, 0},
    {WC_BUTTON, PUSH, ID_SORT_SIZE, "Nach ~Größe", 50, 2, 56, 14, nullptr, 0},
    {WC_BUTTON, PUSH, ID_SORT_DATE, "Nach ~Datum", 110, 2, 56, 14, nullptr, 0},
    {WC_BUTTON, PUSH, DID_CANCEL, "Abbruch", 170, 2, 44, 14, nullptr, 0},
};
// Shares drive_font, whose fixed pitch keeps the columns of the list aligned. There is no
// "Abbruch" here; the frame's system menu offers another way to close.
static const PMCONTROLDEF types_controls[] = {
    {WC_LISTBOX, LS_HORZSCROLL | WS_GROUP | WS_TABSTOP | VIS, ID_TYPES_LIST, "", 2, 19, 238, 120,
     drive_font, COUNT(drive_font)},
    {WC_BUTTON, DEFPUSH, DID_OK, "~OK", 2, 2, 44, 14, nullptr, 0},
    {WC_BUTTON, PUSH, ID_TYPES_PIE, "Als ~Torte", 50, 2, 56, 14, nullptr, 0},
};

// Has no system menu, so each dialog that uses it brings its own "Abbruch" button. The dialog
// border cannot be dragged to a new size, which suits controls at fixed positions.
#define FRAME (FCF_TITLEBAR | FCF_DLGBORDER)
// For the setup, information, largest files and file types dialogs; the system menu matters most
// where there is no "Abbruch".
#define FRAME_SYSMENU (FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER)
// A page has no title, frame flags or position of its own, as it lives inside the notebook. The
// parameter count is passed apart from pp because COUNT(nullptr) would not compile.
#define PAGE(id, cy, pp, npp, controls)                                 \
    {                                                                   \
        id, "", 0, 0, 220, cy, 0, 0, pp, npp, controls, COUNT(controls) \
    }

// The rows are not in id order, so a template has to be found by its id and not by its index. With
// y counted upwards, the setup dialog's -58 puts its lower edge 58 units below the origin and its
// top at -58 + 194 = 136. A new dialog needs an id in karu3_dialog.h, a row here, and its title
// and texts in english.cpp.
static const PMDLGTEMPLATE dialogs[] = {
    {DLG_PATHLIST, "wähle einen Pfad", 30, 6, 183, 130, FRAME, 0, nullptr, 0, path_controls,
     COUNT(path_controls)},
    {DLG_COMPARE, "Vergleichen mit", 30, 6, 203, 130, FRAME, 0, nullptr, 0, compare_controls,
     COUNT(compare_controls)},
    {DLG_DRIVE, "wähle ein Laufwerk", 5, 2, 302, 100, FRAME, 0, nullptr, 0, drive_controls,
     COUNT(drive_controls)},
    {DLG_SETUP, "KARU Setup", 31, -58, 294, 194, FRAME_SYSMENU, 0, setup_colours,
     COUNT(setup_colours), setup_controls, COUNT(setup_controls)},
    PAGE(DLG_SETUP_PAGE1, 130, nullptr, 0, page1000_controls),
    PAGE(DLG_SETUP_PAGE2, 130, nullptr, 0, page2000_controls),
    PAGE(DLG_SETUP_PAGE4, 136, page4000_colours, COUNT(page4000_colours), page4000_controls),
    PAGE(DLG_SETUP_PAGE5, 130, nullptr, 0, page5000_controls),
    PAGE(DLG_SETUP_PAGE6, 130, nullptr, 0, page6000_controls),
    PAGE(DLG_SETUP_PAGE7, 130, nullptr, 0, page7000_controls),
    {DLG_INFO_PRODUCT, "Produkt Information", 40, 30, 210, 90, FRAME_SYSMENU, 0, nullptr, 0,
     info_product_controls, COUNT(info_product_controls)},
    {DLG_INFO_AUTHOR, "Autor Information", 40, 30, 210, 90, FRAME_SYSMENU, 0, nullptr, 0,
     info_author_controls, COUNT(info_author_controls)},
    {DLG_LARGEST, "Größte Dateien", 10, 10, 302, 142, FRAME_SYSMENU, 0, nullptr, 0,
     largest_controls, COUNT(largest_controls)},
    {DLG_TYPES, "Dateitypen", 10, 10, 242, 142, FRAME_SYSMENU, 0, nullptr, 0, types_controls,
     COUNT(types_controls)},
    {DLG_INFO_MORE, "Weitere Produkte", 40, 30, 210, 90, FRAME_SYSMENU, 0, nullptr, 0,
     info_more_controls, COUNT(info_more_controls)},
};

// In C++ a const object at namespace scope stays private to its file unless an extern declaration
// comes first, so the includes above matter for linking.
const PMDLGTEMPLATE* const karu3_dialogs = dialogs;
// Must count dialogs, the array, which gives 15. COUNT(karu3_dialogs) would divide the size of a
// pointer by that of a template and give 0.
const ULONG karu3_dialog_count = COUNT(dialogs);
