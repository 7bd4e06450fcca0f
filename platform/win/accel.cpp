// Accelerator tables: which entry a key matches.
#include "platform/win/win_private.h"

static ULONG lower(ULONG c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// A character entry matches the character whatever its case and Shift; Ctrl and Alt must be as
// the entry says. A character entry that names Shift needs it, and wins over one that does
// not. A virtual-key entry needs all three modifiers as given.
ULONG win_accel_match(const PMACCELTABLE* table, ULONG vk, ULONG ch, ULONG kc)
{
    if (!table) return 0;
    ULONG mods = (kc & KC_CTRL ? AF_CONTROL : 0) | (kc & KC_ALT ? AF_ALT : 0) |
                 (kc & KC_SHIFT ? AF_SHIFT : 0);
    if (ch && (mods & AF_SHIFT))
        for (ULONG i = 0; i < table->count; i++) {
            const PMACCEL& a = table->accels[i];
            ULONG want = a.fs & (AF_CONTROL | AF_ALT | AF_SHIFT);
            if ((a.fs & AF_CHAR) && (want & AF_SHIFT) && lower(ch) == lower(a.key) && want == mods)
                return a.cmd;
        }
    for (ULONG i = 0; i < table->count; i++) {
        const PMACCEL& a = table->accels[i];
        ULONG want = a.fs & (AF_CONTROL | AF_ALT | AF_SHIFT);
        if (a.fs & AF_CHAR) {
            if ((want & AF_SHIFT) && !(mods & AF_SHIFT)) continue;
            if (ch && lower(ch) == lower(a.key) && (want & ~AF_SHIFT) == (mods & ~AF_SHIFT))
                return a.cmd;
        } else if (a.fs & AF_VIRTUALKEY) {
            if (vk && vk == a.key && want == mods) return a.cmd;
        }
    }
    return 0;
}

ULONG WinQueryAccelCommand(ULONG id, MPARAM mp1, MPARAM mp2)
{
    ULONG fs = LONGFROMMP(mp1) & 0xFFFF;
    if (fs & KC_KEYUP) return 0;
    ULONG ch = fs & KC_CHAR ? SHORT1FROMMP(mp2) : 0,
          vk = fs & KC_VIRTUALKEY ? SHORT2FROMMP(mp2) : 0;
    return win_accel_match(WinQueryAccelTemplate(id), vk, ch, fs & (KC_SHIFT | KC_CTRL | KC_ALT));
}
