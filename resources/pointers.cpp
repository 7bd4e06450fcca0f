// Pointers 43 (to the root) and 44 (up one directory) and icon 1 (a pie with a hatched slice).
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Pointer images: 'X' black, 'o' the white edge that keeps them visible on dark charts; any
// other character is transparent. The hot spot lies near the upper left corner.
static const PMPALENTRY pointer_palette[] = {
    {'X', 0x000000},
    {'o', 0xFFFFFF},
};

// A thick backslash from the upper left, and a double chevron to the left below it.
static const char* const root_rows[32] = {
    "..ooo...........................", ".ooXoo..........................",
    "ooXXXoo.........................", "oXXXXXoo........................",
    "ooXXXXXoo.......................", ".ooXXXXXoo......................",
    "..ooXXXXXoo.....................", "...ooXXXXXoo....................",
    "....ooXXXXXoo...................", ".....ooXXXXXoo..................",
    "......ooXXXXXoo.................", ".......ooXXXXXoo................",
    "........ooXXXXXoo...............", ".........ooXXXXXoo..............",
    "..........ooXXXXXoo.............", "...........ooXXXXXoo............",
    "............ooXXXXXo............", ".............ooXXXoo............",
    "......ooo.....ooXoo.............", ".....ooXoo...ooXoo..............",
    "....ooXXXo..ooXXXo..............", "...ooXXXoo.ooXXXoo..............",
    "..ooXXXoo.ooXXXoo...............", ".ooXXXoo.ooXXXoo................",
    "ooXXXoo.ooXXXoo.................", "oXXXoo..oXXXoo..................",
    "ooXXXoo.ooXXXoo.................", ".ooXXXoo.ooXXXoo................",
    "..ooXXXoo.ooXXXoo...............", "...ooXXXoo.ooXXXoo..............",
    "....ooXXXo..ooXXXo..............", ".....ooXoo...ooXoo..............",
};

// Two small squares (“..”) at the upper right and a chevron to the left.
static const char* const up_rows[32] = {
    "................................", ".........ooo....................",
    "........ooXoo.....oooooo.oooooo.", ".......ooXXXo.....oXXXXo.oXXXXo.",
    "......ooXXXoo.....oXXXXo.oXXXXo.", ".....ooXXXoo......oXXXXo.oXXXXo.",
    "....ooXXXoo.......oXXXXo.oXXXXo.", "...ooXXXoo........oXXXXo.oXXXXo.",
    "..ooXXXoo.........oooooo.oooooo.", ".ooXXXoo........................",
    ".oXXXoo.........................", ".ooXXXoo........................",
    "..ooXXXoo.......................", "...ooXXXoo......................",
    "....ooXXXoo.....................", ".....ooXXXoo....................",
    "......ooXXXoo...................", ".......ooXXXo...................",
    "........ooXoo...................", ".........ooo....................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
};

#define HOTSPOT_X 3   // from the left edge
#define HOTSPOT_Y 27  // from the bottom edge

const PMPOINTERDEF karu3_pointers[] = {
    {ID_PTR_ROOT, root_rows, pointer_palette, 2, HOTSPOT_X, HOTSPOT_Y},
    {ID_PTR_UP, up_rows, pointer_palette, 2, HOTSPOT_X, HOTSPOT_Y},
};
const ULONG karu3_pointer_count = sizeof karu3_pointers / sizeof karu3_pointers[0];

// The icon: three solid slices and one hatched, yellow with white, as on the chart.
static const PMPALENTRY icon_palette[] = {
    {'K', 0x202020}, {'B', 0x0000FF}, {'R', 0xFF0000},
    {'G', 0x00C000}, {'Y', 0xFFD000}, {'W', 0xFFFFFF},
};

static const char* const icon_rows[32] = {
    "................................", "..............KKKK..............",
    "..........KKKKKKKKKKKK..........", "........KKKBBBBBBBBBBKKK........",
    ".......KKBBBBBBBBBBBBBBKK.......", "......KKBBBBBBBBBBBBBBBBKK......",
    ".....KKBBBBBBBBBBBBBBBBBBKK.....", "....KKBBBBBBBBBBBBBBBBBBBBKK....",
    "...KKBBBBBBBBBBBBBBBBBBBBBBKK...", "...KRBBBBBBBBBBBBBBBBBBBBBBBK...",
    "..KKRRBBBBBBBBBBBBBBBBBBBBBBKK..", "..KRRRRRBBBBBBBBBBBBBBBBBBBBBK..",
    "..KRRRRRRRBBBBBBBBBBBBBBBBBBBK..", "..KRRRRRRRRRBBBBBBBBBBBBBBBBBK..",
    ".KKRRRRRRRRRRBBBBBBBBBBBBBBBBKK.", ".KKRRRRRRRRRRRRBBBBBBBBBBBBBBKK.",
    ".KKRRRRRRRRRRRRRYYWWYYWWYYWWYKK.", ".KKRRRRRRRRRRRRGGWWYYWWYYWWYYKK.",
    "..KRRRRRRRRRRRRGGWYYWWYYWWYYWK..", "..KRRRRRRRRRRRGGGGYWWYYWWYYWWK..",
    "..KRRRRRRRRRRGGGGGGWYYWWYYWWYK..", "..KKRRRRRRRRRGGGGGGYYWWYYWWYKK..",
    "...KRRRRRRRRGGGGGGGGWWYYWWYYK...", "...KKRRRRRRRGGGGGGGGWYYWWYYKK...",
    "....KKRRRRRGGGGGGGGGGYWWYYKK....", ".....KKRRRRGGGGGGGGGGWWYYKK.....",
    "......KKRRGGGGGGGGGGGGYYKK......", ".......KKGGGGGGGGGGGGGGKK.......",
    "........KKKGGGGGGGGGGKKK........", "..........KKKKKKKKKKKK..........",
    "..............KKKK..............", "................................",
};

const PMICONDEF karu3_icons[] = {
    {ID_MAINWINDOW, nullptr, 0, icon_rows, icon_palette,
     sizeof icon_palette / sizeof icon_palette[0]},
};
const ULONG karu3_icon_count = sizeof karu3_icons / sizeof karu3_icons[0];
