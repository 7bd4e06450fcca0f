// The program's resources: the table it registers, looked up by id; the string table.
#include <cstring>

#include "platform/text.h"
#include "platform/win/win_private.h"

static const PMRESOURCES* resources = nullptr;

// WinSetResources: the tables stay the program's; they are read, never copied.
BOOL WinSetResources(const PMRESOURCES* pres)
{
    resources = pres;
    return pres != nullptr;
}

template <typename T>
static const T* by_id(const T* table, ULONG count, ULONG id)
{
    for (ULONG i = 0; table && i < count; i++)
        if (table[i].id == id) return &table[i];
    return nullptr;
}

// WinQueryMenuTemplate: the registered menu of that id; null when there is none.
const PMMENUTEMPLATE* WinQueryMenuTemplate(ULONG id)
{
    return resources ? by_id(resources->menus, resources->cmenus, id) : nullptr;
}

// WinQueryAccelTemplate: the registered accelerator table of that id, or null.
const PMACCELTABLE* WinQueryAccelTemplate(ULONG id)
{
    return resources ? by_id(resources->accels, resources->caccels, id) : nullptr;
}

// WinQueryDlgTemplate: the registered dialog template of that id, or null.
const PMDLGTEMPLATE* WinQueryDlgTemplate(ULONG id)
{
    return resources ? by_id(resources->dialogs, resources->cdialogs, id) : nullptr;
}

const PMPOINTERDEF* win_res_pointer(ULONG id)
{
    return resources ? by_id(resources->pointers, resources->cpointers, id) : nullptr;
}

const PMICONDEF* win_res_icon(ULONG id)
{
    return resources ? by_id(resources->icons, resources->cicons, id) : nullptr;
}

// WinLoadString: copies the text, cut to the buffer without splitting a UTF-8 sequence.
LONG WinLoadString(HAB, HMODULE, ULONG idString, LONG cchMax, PSZ pchBuffer)
{
    if (!pchBuffer || cchMax <= 0) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return 0;
    }
    const PMSTRINGDEF* s =
        resources ? by_id(resources->strings, resources->cstrings, idString) : nullptr;
    if (!s || !s->text) {
        pchBuffer[0] = 0;
        win_set_error(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    size_t n = utf8_cut(s->text, strlen(s->text), (size_t)cchMax - 1);
    memcpy(pchBuffer, s->text, n);
    pchBuffer[n] = 0;
    return (LONG)n;
}
