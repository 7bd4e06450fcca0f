// Error information: the calling thread's last error of a Win or Gpi call, and its text block.
#include <cstdlib>
#include <cstring>

#include "platform/gpi.h"
#include "platform/win/win_private.h"

static thread_local ERRORID last_error = 0;

void win_set_error(ERRORID id)
{
    last_error = id;
}

static const char* error_text(ERRORID id)
{
    switch (id) {
        case PMERR_INVALID_HWND:
            return "Ungültiges Fensterhandle";
        case PMERR_INVALID_HAB:
            return "Ungültiger Ankerblock";
        case PMERR_INVALID_PARAMETER:
            return "Ungültiger Parameter";
        case PMERR_RESOURCE_NOT_FOUND:
            return "Ressource nicht gefunden";
        case PMERR_INVALID_CLASS:
            return "Unbekannte Fensterklasse";
        case PMERR_NOT_ON_WINDOW_THREAD:
            return "Aufruf außerhalb des Fenster-Threads";
        case PMERR_NO_DISPLAY:
            return "Keine Anzeige vorhanden";
        case PMERR_INVALID_FLAG:
            return "Ungültiges Kennzeichen";
        case PMERR_PARAMETER_OUT_OF_RANGE:
            return "Parameter außerhalb des Bereichs";
        case PMERR_INVALID_PRESPARAM:
            return "Ungültiger Darstellungsparameter";
        case PMERR_INV_HPS:
            return "Ungültiger Präsentationsbereich";
    }
    return "Fehler im Fenstersystem";
}

// WinGetLastError: the last error of this thread, which is cleared.
ERRORID WinGetLastError(HAB)
{
    ERRORID id = last_error;
    last_error = 0;
    return id;
}

// WinGetErrorInfo: the last error as a block laid out as the original lays it out: the fixed
// part, one 16-bit offset at offaoffszMsg, and the text that offset points to. NULL when none.
ERRINFO* WinGetErrorInfo(HAB)
{
    ERRORID id = last_error;
    if (!id) return nullptr;
    last_error = 0;
    const char* text = error_text(id);
    size_t off_array = sizeof(ERRINFO);
    size_t off_text = off_array + sizeof(USHORT) * 2;
    size_t cb = off_text + strlen(text) + 1;
    auto* block = (unsigned char*)calloc(1, cb);
    if (!block) return nullptr;
    ERRINFO* e = (ERRINFO*)block;
    e->cbFixedErrInfo = sizeof(ERRINFO);
    e->idError = id;
    e->cDetailLevel = 1;
    e->offaoffszMsg = (ULONG)off_array;
    e->offBinaryData = 0;
    SHORT first = (SHORT)off_text;
    memcpy(block + off_array, &first, sizeof first);
    memcpy(block + off_text, text, strlen(text) + 1);
    return e;
}

// WinFreeErrorInfo: frees a block WinGetErrorInfo handed out.
BOOL WinFreeErrorInfo(ERRINFO* perrinfo)
{
    if (!perrinfo) return FALSE;
    free(perrinfo);
    return TRUE;
}
