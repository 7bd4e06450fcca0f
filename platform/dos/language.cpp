// The language of the user's texts, from the environment in gettext's order of variables.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/dos.h"
#include "platform/dos/dos_private.h"

// German for de*, for C and POSIX (scripts keep the program's own texts), English otherwise.
ULONG DosLanguageOf(PCSZ pszLocale)
{
    if (!pszLocale || !*pszLocale) return LANGUAGE_GERMAN;
    size_t n = strcspn(pszLocale, ":._@");  // LANGUAGE lists "en:de"; the first entry counts
    if ((n == 1 && pszLocale[0] == 'C') || (n == 5 && strncmp(pszLocale, "POSIX", 5) == 0))
        return LANGUAGE_GERMAN;
    if (n >= 2 && strncmp(pszLocale, "de", 2) == 0 && (n == 2 || pszLocale[2] == '-'))
        return LANGUAGE_GERMAN;
    return LANGUAGE_ENGLISH;
}

// The first variable that is set and not empty decides.
ULONG DosQueryLanguage(void)
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) return DosLanguageOf(value);
    }
    return LANGUAGE_GERMAN;
}

const char* dos_text(const DosText& text)
{
    return DosQueryLanguage() == LANGUAGE_ENGLISH ? text.english : text.german;
}
