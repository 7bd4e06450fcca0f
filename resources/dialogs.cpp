// Dialog templates of the program.
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// FIXME: the templates of the drive, path list, setup and information dialogs are not here
// yet; until they are, WinDlgBox finds no template and opens nothing.
const PMDLGTEMPLATE* const karu3_dialogs = nullptr;
const ULONG karu3_dialog_count = 0;
