// Message boxes: the buttons of a style, captions in the user's language, the no-wait answer for
// batch runs.
#include <atomic>
#include <cstdio>

#include "platform/dos.h"
#include "platform/win/win_private.h"

static std::atomic<bool> no_wait{false};

void win_msgbox_buttons(ULONG style, std::vector<ULONG>* ids)
{
    switch (style & 0x000F) {
        case MB_OKCANCEL:
            *ids = {MBID_OK, MBID_CANCEL};
            break;
        case MB_RETRYCANCEL:
            *ids = {MBID_RETRY, MBID_CANCEL};
            break;
        case MB_ABORTRETRYIGNORE:
            *ids = {MBID_ABORT, MBID_RETRY, MBID_IGNORE};
            break;
        case MB_YESNO:
            *ids = {MBID_YES, MBID_NO};
            break;
        case MB_YESNOCANCEL:
            *ids = {MBID_YES, MBID_NO, MBID_CANCEL};
            break;
        case MB_CANCEL:
            *ids = {MBID_CANCEL};
            break;
        case MB_ENTER:
            *ids = {MBID_ENTER};
            break;
        default:
            *ids = {MBID_OK};
            break;
    }
}

// The captions in each language, German first.
static const struct {
    ULONG mbid;
    const char* text[LANGUAGE_COUNT];
} button_texts[] = {
    {MBID_OK, {"OK", "OK"}},
    {MBID_ENTER, {"OK", "OK"}},
    {MBID_CANCEL, {"Abbruch", "Cancel"}},
    {MBID_ABORT, {"Abbruch", "Abort"}},
    {MBID_YES, {"Ja", "Yes"}},
    {MBID_NO, {"Nein", "No"}},
    {MBID_RETRY, {"Wiederholen", "Retry"}},
    {MBID_IGNORE, {"Ignorieren", "Ignore"}},
};

const char* win_msgbox_button_text(ULONG mbid)
{
    for (const auto& b : button_texts)
        if (b.mbid == mbid) return b.text[DosQueryLanguage()];
    return "?";
}

// The answer that changes nothing: No to a question, Cancel where there is one, else OK.
ULONG win_msgbox_nowait_answer(ULONG style)
{
    std::vector<ULONG> ids;
    win_msgbox_buttons(style, &ids);
    for (ULONG want : {MBID_NO, MBID_CANCEL, MBID_ABORT})
        for (ULONG id : ids)
            if (id == want) return id;
    return ids.front();
}

// WinSetNoWait: message boxes answer at once with the answer that changes nothing.
BOOL WinSetNoWait(BOOL fNoWait)
{
    no_wait = fNoWait != 0;
    return TRUE;
}

bool win_no_wait()
{
    return no_wait;
}

// WinMessageBox: modal over its owner's frame, which takes no input meanwhile.
ULONG WinMessageBox(HWND, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG, ULONG flStyle)
{
    const char* text = pszText ? pszText : "";
    const char* caption = pszCaption ? pszCaption : "";
    if (no_wait || !win_native || !win_native->message_box) {
        fprintf(stderr, "%s: %s\n", caption, text);
        fflush(stderr);
        return win_msgbox_nowait_answer(flStyle);
    }
    if (!win_is_gui_thread()) {
        win_set_error(PMERR_NOT_ON_WINDOW_THREAD);
        return MBID_ERROR;
    }
    HWND frame = win_frame_of(hwndOwner);
    if (!frame && win_from_hwnd_quiet(hwndOwner)) frame = hwndOwner;
    bool was_enabled = frame && WinIsWindowEnabled(frame);
    if (was_enabled) WinEnableWindow(frame, FALSE);
    ULONG r = win_native->message_box(hwndOwner, text, caption, flStyle);
    if (was_enabled && win_from_hwnd_quiet(frame)) WinEnableWindow(frame, TRUE);
    return r;
}
