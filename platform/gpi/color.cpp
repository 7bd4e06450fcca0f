// Colour tables: the default index table, RGB mode, colour lookups and the foreground mix.
#include "platform/gpi/gpi_private.h"

// The conventional colours of indices 0 to 15.
static const LONG default_table[16] = {
    0xFFFFFF,  // CLR_BACKGROUND
    0x0000FF,  // CLR_BLUE
    0xFF0000,  // CLR_RED
    0xFF00FF,  // CLR_PINK
    0x00FF00,  // CLR_GREEN
    0x00FFFF,  // CLR_CYAN
    0xFFFF00,  // CLR_YELLOW
    0x000000,  // CLR_NEUTRAL
    0x808080,  // CLR_DARKGRAY
    0x000080,  // CLR_DARKBLUE
    0x800000,  // CLR_DARKRED
    0x800080,  // CLR_DARKPINK
    0x008000,  // CLR_DARKGREEN
    0x008080,  // CLR_DARKCYAN
    0x808000,  // CLR_BROWN
    0xCCCCCC,  // CLR_PALEGRAY
};

void gpi_default_table(LONG table[16])
{
    for (int i = 0; i < 16; ++i)
        table[i] = default_table[i];
}

// The three named colours are negative and valid in both modes; other values depend on the mode.
// 16 is refused as an index but is a very dark blue in RGB mode.
bool gpi_valid_color(const GpiPs& ps, LONG colour)
{
    if (colour == CLR_DEFAULT || colour == CLR_WHITE || colour == CLR_BLACK) return true;
    if (ps.rgb_mode) return colour >= 0 && colour <= 0xFFFFFF;
    return colour >= 0 && colour < 16;
}

// The named colours are settled first because, being negative, they must never reach the table
// lookup. With the default table, 2 gives 0xFF0000 in index mode but 0x000002 in RGB mode. On
// failure *rgb is left untouched.
bool gpi_resolve_color(const GpiPs& ps, LONG colour, bool background, QRgb* rgb)
{
    LONG value;
    if (colour == CLR_DEFAULT)
        value = background ? 0xFFFFFF : 0x000000;
    else if (colour == CLR_WHITE)
        value = 0xFFFFFF;
    else if (colour == CLR_BLACK)
        value = 0x000000;
    else if (!gpi_valid_color(ps, colour))
        return false;
    else
        value = ps.rgb_mode ? colour : ps.table[colour];
    *rgb = qRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return true;
}

static QColor resolved(const GpiPs& ps, LONG colour, bool background)
{
    // This preset stays in place when the lookup fails, so the painter gets a usable colour either
    // way.
    QRgb rgb = background ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    gpi_resolve_color(ps, colour, background, &rgb);
    return QColor(rgb);
}

QColor gpi_fore(const GpiPs& ps)
{
    return resolved(ps, ps.color, false);
}
QColor gpi_back(const GpiPs& ps)
{
    return resolved(ps, ps.back_color, true);
}

// A false result tells the caller to paint nothing; the painter's composition mode is then
// unchanged.
bool gpi_apply_mix(const GpiPs& ps, QPainter& p)
{
    switch (ps.mix) {
        case FM_LEAVEALONE:
            return false;
        case FM_XOR:
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            return true;
        case FM_OR:
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            return true;
        default:  // colours are opaque; transparent pattern gaps leave the pixel alone
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            return true;
    }
}

// GpiCreateLogColorTable: RGB mode, or the index table reset and reloaded.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            const LONG* alTable)
{
    // The reference keeps the presentation space locked until return, so no other holder of the
    // lock sees a half-loaded table.
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (flOptions & ~(ULONG)(LCOL_RESET | LCOL_PURECOLOR)) return gpi_fail(PMERR_INV_COLOR_OPTIONS);
    if (lCount < 0 || (lCount > 0 && !alTable)) return gpi_fail(PMERR_INV_LENGTH_OR_COUNT);
    bool rgb = false;
    switch (lFormat) {
        // The index table is not touched here, even with LCOL_RESET, so its entries are still
        // there after a later return to index mode.
        case LCOLF_RGB:
            rgb = true;
            break;
        case LCOLF_DEFAULT:
            gpi_default_table(ps->table);
            break;
        case LCOLF_CONSECRGB:
            // Start 10 with count 6 fills entries 10 to 15; count 7 would make 17 and is refused.
            if (lStart < 0 || lStart + lCount > 16) return gpi_fail(PMERR_INV_COLOR_START_INDEX);
            // All values are checked before the first write, so a refused call leaves table,
            // colours and mode as they were.
            for (LONG i = 0; i < lCount; ++i)
                if (alTable[i] < 0 || alTable[i] > 0xFFFFFF) return gpi_fail(PMERR_INV_COLOR_DATA);
            // Without LCOL_RESET the entries outside the loaded range keep their earlier values.
            if (flOptions & LCOL_RESET) gpi_default_table(ps->table);
            for (LONG i = 0; i < lCount; ++i)
                ps->table[lStart + i] = alTable[i];
            break;
        case LCOLF_INDRGB:
            // lCount counts single LONGs, not pairs: two pairs are passed as 4.
            if (lCount % 2) return gpi_fail(PMERR_INV_LENGTH_OR_COUNT);
            for (LONG i = 0; i < lCount; i += 2)
                if (alTable[i] < 0 || alTable[i] >= 16 || alTable[i + 1] < 0 ||
                    alTable[i + 1] > 0xFFFFFF)
                    return gpi_fail(PMERR_INV_COLOR_DATA);
            if (flOptions & LCOL_RESET) gpi_default_table(ps->table);
            // When an index occurs twice, the later pair wins.
            for (LONG i = 0; i < lCount; i += 2)
                ps->table[alTable[i]] = alTable[i + 1];
            break;
        default:
            return gpi_fail(PMERR_INV_COLOR_FORMAT);
    }
    // Colours chosen in the other mode would mean something else now.
    if (rgb != ps->rgb_mode) {
        // Index 4, for example, is green in the default table but would be the near-black 0x000004
        // in RGB mode.
        ps->color = CLR_DEFAULT;
        ps->back_color = CLR_DEFAULT;
    }
    ps->rgb_mode = rgb;
    return TRUE;
}

// GpiQueryRGBColor: what a colour value of the PS's mode shows as.
LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColor)
{
    (void)flOptions;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ALTERROR;
    QRgb rgb;
    // CLR_DEFAULT is resolved as a foreground colour here, so it reports black.
    if (!gpi_resolve_color(*ps, lColor, false, &rgb))
        return gpi_fail(PMERR_INV_COLOR_ATTR), GPI_ALTERROR;
    // The mask drops the alpha byte that qRgb sets to 255, so white comes back as 0xFFFFFF.
    return (LONG)(rgb & 0xFFFFFF);
}

// GpiQueryColorIndex: the nearest entry of the index table (the lowest index on a tie).
LONG GpiQueryColorIndex(HPS hps, ULONG flOptions, LONG lRgbColor)
{
    (void)flOptions;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ALTERROR;
    // The named colours are negative and therefore refused; only plain RGB values are matched.
    if (lRgbColor < 0 || lRgbColor > 0xFFFFFF) return gpi_fail(PMERR_INV_COLOR_ATTR), GPI_ALTERROR;
    LONG best = 0;
    // A negative distance marks that no entry has been compared yet, so entry 0 is always taken
    // first.
    long best_distance = -1;
    for (LONG i = 0; i < 16; ++i) {
        long dr = ((ps->table[i] >> 16) & 0xFF) - ((lRgbColor >> 16) & 0xFF);
        long dg = ((ps->table[i] >> 8) & 0xFF) - ((lRgbColor >> 8) & 0xFF);
        long db = (ps->table[i] & 0xFF) - (lRgbColor & 0xFF);
        // Squared distance orders the entries as the true distance would, without a root. With the
        // default table, 0xFF0010 is 16 * 16 = 256 away from red, so index 2 is returned.
        long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}
