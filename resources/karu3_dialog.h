// Ids of the program's resources: menus, commands, pointers, strings, dialogs and controls.
#pragma once

// Menu bar, accelerator table and icon of the main window share one id.
#define ID_MAINWINDOW 1
#define ID_POPUPMENU 2

// Commands of the menu bar, the popup menu and the accelerator table.
#define IDM_FILE 201     // "~Datei" submenu
#define ID_FILE 202      // drive dialog
#define ID_PATHLIST 203  // path list dialog
#define ID_SETUP 208     // setup notebook
#define ID_INFO_PRODUCT 210
#define ID_INFO_AUTHOR 211
#define ID_INFO_MORE 212
#define IDM_INFO 213    // "~Info" submenu
#define ID_LARGEST 214  // the largest files of the last scan
#define ID_TYPES 215    // the file types of the last scan
#define ID_END 219
#define ID_SCAN 220
#define ID_PRINT 221
#define ID_SEPARATOR 88
#define IDM_POPUP_MORE 9201  // "Sonstiges " submenu of the popup menu

// The "~Ansicht" submenu: moving through the chart and its history.
#define IDM_VIEW 230
#define ID_BACK 231     // the directory shown before
#define ID_FORWARD 232  // forward again after ID_BACK
#define ID_PARENT 233   // one level up
#define ID_ROOT 234     // the drive's root
#define ID_NEXT 235     // select the next entry (legend order)
#define ID_PREVIOUS 236
#define ID_OPEN 237  // open the selected entry, as a click on its slice

// The "~Eintrag" submenu and the entry's popup menu: acting on the selected entry, or on
// the one under the pointer.
#define ID_ENTRYMENU 3  // the entry's popup menu
#define ID_FILEMENU 4   // the popup menu of a file in "Größte Dateien"
#define IDM_ENTRY 240
#define ID_ENTRY_FILES 241     // open in the file manager
#define ID_ENTRY_TERMINAL 242  // a terminal started in it
#define ID_ENTRY_COPY 243      // its path to the clipboard
#define ID_ENTRY_AGAIN 244     // measured again
#define ID_ENTRY_TRASH 245     // moved to the trash after a question
#define ID_ENTRY_DELETE 246    // removed for good after a question
#define ID_ENTRY_POPUP 247     // the entry's popup menu for the selected entry (keys)
#define ID_ENTRY_EXCLUDE 248   // left out of this scan and the next ones
// Comparing with a saved scan.
#define ID_COMPARE 260  // choose the baseline among the drive's saved scans
#define ID_GROWTH 261   // the pie shows growth since the baseline, or size again

// Drive items of the menu bar: ID_DRIVE_FIRST + n for the drive 'A' + n.
#define ID_DRIVE_FIRST 9000
#define ID_DRIVE_LAST 9025

// Pointers.
#define ID_PTR_ROOT 43  // a left click goes to the drive's root
#define ID_PTR_UP 44    // a left click goes up one directory

// String table.
#define IDS_NOT_READY 266  // "Laufwerk %c nicht bereit"
#define IDS_NO_DATA 267    // "Daten fehlen (noch)"
#define IDS_NO_MORE 268    // "Nicht mehr abfragen? (SETUP-LW)"
#define IDS_AGAIN 270      // "Das Laufwerk wird wieder abgefragt"
// Tabs and status lines of the setup notebook.
#define IDS_TAB_START 3001
#define IDS_TAB_PATH 3002
#define IDS_TAB_COLOUR 3003
#define IDS_TAB_DRIVES 3004
#define IDS_TAB_PRINT 3005
#define IDS_TAB_EXCLUDE 3006
#define IDS_STATUS_START 3011
#define IDS_STATUS_PATH 3012
#define IDS_STATUS_COLOUR 3013
#define IDS_STATUS_DRIVES 3014
#define IDS_STATUS_PRINT 3015
#define IDS_STATUS_EXCLUDE 3016
// An entry's tool tip, the legend's line for the rest, the title's words.
#define IDS_TIP_OWN 3021    // after the path of a directory's own files
#define IDS_TIP_BYTES 3022  // "%s: %s (%s Bytes)"
#define IDS_TIP_SIZE 3023
#define IDS_TIP_ALLOC 3024
#define IDS_TIP_SLACK 3025
#define IDS_TIP_FILES 3026
#define IDS_TIP_TREE_FILES 3027
#define IDS_TIP_SHARE 3028
#define IDS_DIGIT_GROUP 3029   // between groups of three digits: "." in German
#define IDS_DECIMAL_MARK 3030  // before the fraction: "," in German
#define IDS_LEGEND_REST 3031
#define IDS_LEGEND_REST_SELECTED 3034   // the rest's line naming its selected entry
#define IDS_LEGEND_SELECTED_ALONE 3035  // the same line, too narrow for the count of the rest
#define IDS_TITLE_SAVED 3032
#define IDS_TITLE_LEFT_OUT 3033
#define IDS_TITLE_PROVISIONAL 3039
// Lines on standard error.
#define IDS_ERR_FAILED 3041
#define IDS_ERR_NO_LETTER 3042
#define IDS_ERR_NO_DISPLAY 3043
#define IDS_ERR_BAD_PATTERN 3044
#define IDS_ERR_NOT_FOUND 3045
#define IDS_ERR_NOT_A_FILE 3046
#define IDS_ERR_UNREADABLE 3047
#define IDS_ERR_PATTERN_FILE 3048
#define IDS_ERR_LARGEST 3049
#define IDS_ERR_NEEDS_FILE 3050
#define IDS_ERR_OPTION 3051
#define IDS_ERR_FEWER_SCANS 3052
#define IDS_ERR_NO_MEMORY 3053
#define IDS_ERR_EXPORT_CREATE 3054
#define IDS_ERR_EXPORT_DRIVE 3055
#define IDS_ERR_EXPORT_WRITE 3056
#define IDS_ERR_SET_ASIDE 3057
#define IDS_BAD_PATTERN_BOX 3058  // the box of the page Ausschluss
#define IDS_TYPE_NONE 3061        // file types: no extension
#define IDS_TYPE_REST 3062        // file types: the row for the rest
#define IDS_TYPES_VIEW 3036
// Comparing with a saved scan.
#define IDS_SINCE 3901      // "  seit %s": the title of a comparison
#define IDS_NEW 3902        // "neu": an entry the baseline lacks
#define IDS_GONE 3903       // "weg": an entry only the baseline has
#define IDS_SCAN_LINE 3904  // a saved scan in the comparison dialog: date, size, files
#define IDS_NO_SAVED 3905   // the line of a drive without saved scans
// Reading imports, saved scans and patterns: the lines and what is wrong.
#define IDS_READ_AT 3101  // an import refused: file, byte, what is wrong
#define IDS_READ_UNREADABLE 3102
#define IDS_READ_ERROR 3103
#define IDS_READ_NO_MEMORY 3104
#define IDS_READ_OTHER_DRIVE 3105  // a saved scan of another drive
#define IDS_READ_VERSION 3106
#define IDS_READ_SIZES 3107
#define IDS_READ_PACKING 3108
#define IDS_READ_ENDS_EARLY 3109
#define IDS_READ_NAME_LONG 3110
#define IDS_READ_TOO_MANY 3111
#define IDS_READ_BAD_NAME 3112
#define IDS_READ_TRAILING 3113
#define IDS_READ_PAST_64 3114
#define IDS_READ_DUPLICATE 3115
#define IDS_READ_TOO_DEEP 3116
#define IDS_READ_NO_INFO 3117
#define IDS_READ_LIST_PLACE 3118
#define IDS_READ_EXPORT_EARLY 3119
#define IDS_READ_IS_LIST 3120
#define IDS_READ_IS_OBJECT 3121
#define IDS_READ_OBJECT_PLACE 3122
#define IDS_READ_NO_NAME 3123
#define IDS_READ_VERSION_TEXT 3124
#define IDS_READ_META 3125
#define IDS_READ_ENTRY 3126
#define IDS_READ_TEXT 3127
#define IDS_READ_MAJOR 3128
#define IDS_READ_MINOR 3129
#define IDS_READ_NUMBER 3130
#define IDS_READ_NOT_WHOLE 3131
#define IDS_READ_BOOLEAN 3132
#define IDS_READ_NAME_MISSING 3133
#define IDS_READ_STOPPED 3134
#define IDS_JSON_OTHER 3140  // why input is not JSON
#define IDS_JSON_EMPTY 3141
#define IDS_JSON_VALUE 3143
#define IDS_JSON_KEY 3144
#define IDS_JSON_COLON 3145
#define IDS_JSON_OBJECT_END 3146
#define IDS_JSON_ARRAY_END 3147
#define IDS_JSON_UNICODE 3148
#define IDS_JSON_SURROGATE 3149
#define IDS_JSON_ESCAPE 3150
#define IDS_JSON_QUOTE 3151
#define IDS_JSON_ENCODING 3152
#define IDS_JSON_NUMBER_BIG 3153
#define IDS_JSON_FRACTION 3154
#define IDS_JSON_EXPONENT 3155
#define IDS_JSON_CUT 3156
#define IDS_PATTERN_EMPTY 3161  // why a pattern is refused
#define IDS_PATTERN_NUL 3162
#define IDS_PATTERN_ESCAPE 3163
#define IDS_PATTERN_BRACKET 3164
#define IDS_PATTERN_CLASS 3165
#define IDS_PATTERN_FNMATCH 3166
// Message boxes.
#define IDS_BOX_OPEN_ERROR 3301  // the report's target cannot be opened
#define IDS_BOX_PRINT 3302
#define IDS_BOX_FATAL 3303  // a failed window-system call
#define IDS_ERR_FATAL 3304
#define IDS_BOX_CBN_ENTER 3305  // the drive dialog
#define IDS_BOX_NOT_CHANGED 3306
#define IDS_BOX_WARNING 3307
#define IDS_BOX_LITTLE_ERROR 3308    // the start page
#define IDS_PMERR_INVALID_HWND 3311  // the window system's errors
#define IDS_PMERR_INVALID_HAB 3312
#define IDS_PMERR_INVALID_PARAMETER 3313
#define IDS_PMERR_RESOURCE_NOT_FOUND 3314
#define IDS_PMERR_INVALID_CLASS 3315
#define IDS_PMERR_NOT_ON_WINDOW_THREAD 3316
#define IDS_PMERR_NO_DISPLAY 3317
#define IDS_PMERR_INVALID_FLAG 3318
#define IDS_PMERR_PARAMETER_OUT_OF_RANGE 3319
#define IDS_PMERR_INVALID_PRESPARAM 3320
#define IDS_PMERR_INV_HPS 3321
#define IDS_PMERR_OTHER 3322
#define IDS_BOX_NOT_STARTED 3401  // the entry commands' boxes
#define IDS_ASK_DELETE 3402
#define IDS_ASK_TRASH 3403
#define IDS_BOX_DELETE 3404
#define IDS_BOX_TO_TRASH 3405
#define IDS_BOX_NOT_REMOVED 3406
#define IDS_REMOVE_FAILED 3407
#define IDS_REMOVE_LEFT 3408
#define IDS_BOX_TRASH 3409
#define IDS_STATUS_SCANNING 3411  // the title while a request runs
#define IDS_STATUS_SCANNING_DIRECT 3412
#define IDS_STATUS_NEW_PATH 3413
#define IDS_NO_DATA_LINE 3414  // a list without figures yet
// Excluding an entry, removing one of the largest files.
#define IDS_EXCLUDE_CAPTION 3971
#define IDS_EXCLUDE_TOO_LONG 3972  // a path too long for a stored pattern
#define IDS_ASK_FILE_TRASH 3973    // the question before a file goes to the trash
#define IDS_ASK_FILE_DELETE 3974   // the question before a file is deleted

// Dialogs and their controls.
#define DLG_PATHLIST 100
#define ID_PATHLIST_LIST 101
#define DLG_SETUP 103
#define ID_SETUP_NOTEBOOK 600
#define DLG_SETUP_PAGE1 1000
#define DLG_SETUP_PAGE2 2000
#define DLG_SETUP_PAGE4 4000
#define DLG_SETUP_PAGE5 5000
#define DLG_SETUP_PAGE6 6000
#define DLG_SETUP_PAGE7 7000
#define DLG_DRIVE 300
#define ID_DRIVE_COMBO 301
#define DLG_INFO_PRODUCT 400
#define DLG_INFO_AUTHOR 410
#define DLG_INFO_MORE 420
#define DLG_LARGEST 440
#define ID_LARGEST_LIST 441
#define ID_SORT_SIZE 442
#define ID_SORT_DATE 443
#define DLG_TYPES 450
#define ID_TYPES_LIST 451
#define ID_TYPES_PIE 452  // the types as the chart's pie
#define DLG_COMPARE 130
#define ID_COMPARE_LIST 131
#define ID_COMPARE_NONE 132  // ends the comparison

// Controls of the setup pages.
#define ID_AUTO_START 1001    // page 1000: scan at start
#define ID_START_LW_YES 1002  // start on the start drive
#define ID_START_DRIVE 1003   // the start drive's drop-down list
#define ID_MOUSING_SCAN 1004  // the right button scans
#define ID_SCAN_SAVE 1005     // each completed scan is saved
#define ID_READ_ONLY 1006     // nothing moved to the trash or deleted
#define ID_MAX_PATH_LEN 2001  // page 2000: longest legend name
#define ID_ONE_COLUMN 2002    // legend columns: one, two, three
#define ID_TWO_COLUMNS 2003
#define ID_THREE_COLUMNS 2004
#define ID_PROZENT 2005        // shares in percent
#define ID_FIRST_SEGMENT 4501  // page 4000: "Segment 1" .. "Segment 30"
#define SEGMENT_FIELDS 30
#define ID_NO_DRIVE_BASE 5101    // page 5000: check box ID_NO_DRIVE_BASE + n for drive 'A' + n
#define ID_DRUCKER_NAME 6001     // page 6000: report target
#define ID_EXCLUDE_LIST 7001     // page 7000: the stored patterns
#define ID_EXCLUDE_PATTERN 7002  // the pattern to add
#define ID_EXCLUDE_ADD 7003
#define ID_EXCLUDE_REMOVE 7004  // the selected pattern
#define ID_EXCLUDE_CACHES 7005  // directories with a valid CACHEDIR.TAG
#define ID_STATIC_TEXT 0xFFFF   // texts that no code addresses
