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
#define IDM_INFO 213  // "~Info" submenu
#define ID_END 219
#define ID_SCAN 220
#define ID_PRINT 221
#define ID_SEPARATOR 88
#define IDM_POPUP_MORE 9201  // "Sonstiges " submenu of the popup menu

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
#define DLG_DRIVE 300
#define ID_DRIVE_COMBO 301
#define DLG_INFO_PRODUCT 400
#define DLG_INFO_AUTHOR 410
#define DLG_INFO_MORE 420
