// The setup notebook: six pages of settings, the working copy of the slice colours, saving.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

// The pages in notebook order, as indices of setup_pages.
enum {
    SETUP_START_PAGE,
    SETUP_PATH_PAGE,
    SETUP_COLOUR_PAGE,  // page 4000
    SETUP_DRIVES_PAGE,
    SETUP_PRINTER_PAGE,
    SETUP_EXCLUDE_PAGE,
    SETUP_PAGE_COUNT
};

// Window thread only; valid while the notebook is open.
extern ULONG setup_colours[64];             // the slice colours as the notebook edits them
extern HWND setup_pages[SETUP_PAGE_COUNT];  // page windows in notebook order
extern HWND setup_notebook;                 // control 600 of the dialog
extern PFNWP static_text_proc;              // what ColourFieldProc passes every message on to

MRESULT SetupDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StartPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT PathPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ColourPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DrivesPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT PrinterPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ExcludePageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ColourFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Inserts a page at the end, sets its status line and tab texts, loads its template (parent
// the notebook, owner the dialog) and attaches it; returns the notebook's last reply.
MRESULT insert_page(HWND notebook, HWND owner, HWND* page, PFNWP proc, ULONG* page_id,
                    ULONG template_id, ULONG style, const char* status, const char* tab);
// Field first_id + i of the page shows slice colour first + i on the chart's background.
LONG set_colour_fields(LONG first, HWND page, ULONG first_id, LONG count);
// ColourFieldProc goes in front of every field first_id .. first_id + count - 1 there is.
LONG subclass_colour_fields(HWND page, ULONG first_id, LONG count);
// Reads every page back into the settings and stores the "Global" ones.
void save_setup(void);
// The value of an entry field's text: blanks, a sign, digits up to the first other character.
ULONG parse_number(const char* text);

// The stored patterns ("Global" "Exclude") become `patterns`, in memory and in the profile.
void store_exclusions(const std::vector<std::string>& patterns);
// Adds `pattern` to the stored ones unless it is there.
void add_exclusion(const std::string& pattern);
