// The program's resources: the table it registers, looked up by id; the string table.
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/dos.h"

#include "platform/text.h"
#include "platform/win/win_private.h"

static const PMRESOURCES* resources = nullptr;
// The templates' German texts and their English; set up once, before the window thread runs.
static std::unordered_map<std::string_view, PCSZ> english;
static ULONG language = LANGUAGE_GERMAN;

// WinSetResources: the tables stay the program's; they are read, never copied. The language
// is chosen here, once.
BOOL WinSetResources(const PMRESOURCES* pres)
{
    resources = pres;
    english.clear();
    language = DosQueryLanguage();
    if (pres && language == LANGUAGE_ENGLISH)
        for (ULONG i = 0; i < pres->cenglish; i++)
            if (pres->english[i].german && pres->english[i].english)
                english.emplace(pres->english[i].german, pres->english[i].english);
    return pres != nullptr;
}

PCSZ WinQueryText(PCSZ pszGerman)
{
    if (!pszGerman || english.empty()) return pszGerman;
    auto it = english.find(pszGerman);
    return it == english.end() ? pszGerman : it->second;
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

// WinLoadString: copies the text in the user's language, cut to the buffer without splitting a
// UTF-8 sequence.
LONG WinLoadString(HAB, HMODULE, ULONG idString, LONG cchMax, PSZ pchBuffer)
{
    if (!pchBuffer || cchMax <= 0) {
        win_set_error(PMERR_INVALID_PARAMETER);
        return 0;
    }
    const PMSTRINGDEF* s =
        resources ? by_id(resources->strings, resources->cstrings, idString) : nullptr;
    PCSZ text = s && language == LANGUAGE_ENGLISH && s->english ? s->english
                : s                                             ? s->text
                                                                : nullptr;
    if (!text) {
        pchBuffer[0] = 0;
        win_set_error(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    size_t n = utf8_cut(text, strlen(text), (size_t)cchMax - 1);
    memcpy(pchBuffer, text, n);
    pchBuffer[n] = 0;
    return (LONG)n;
}
