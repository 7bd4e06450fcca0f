// Presentation spaces: the handle table, errors, attributes and the frame of every primitive.
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/gpi/gpi_private.h"

static std::mutex ps_table_lock;
static std::unordered_map<HPS, std::shared_ptr<GpiPs>> ps_table;
static HPS next_hps = 0x1000;

static thread_local ERRORID last_error = 0;
static std::atomic<void (*)(ERRORID)> error_hook{nullptr};

int gpi_fail(ERRORID error)
{
    last_error = error;
    if (auto hook = error_hook.load()) hook(error);
    return 0;
}

ERRORID gpi_last_error(void)
{
    return last_error;
}
void gpi_clear_last_error(void)
{
    last_error = 0;
}
void gpi_set_error_hook(void (*hook)(ERRORID error))
{
    error_hook.store(hook);
}

static std::shared_ptr<GpiPs> find_ps(HPS hps)
{
    std::lock_guard<std::mutex> guard(ps_table_lock);
    auto it = ps_table.find(hps);
    return it == ps_table.end() ? nullptr : it->second;
}

GpiPsRef::GpiPsRef(HPS hps) : ps_(find_ps(hps))
{
    if (ps_)
        lock_ = std::unique_lock<std::mutex>(ps_->lock);
    else
        gpi_fail(PMERR_INV_HPS);
}

// gpi_create_ps: a new presentation space in the default state over the surface.
HPS gpi_create_ps(std::shared_ptr<GpiSurface> surface)
{
    if (!surface) return gpi_fail(PMERR_INV_PARAMETER);
    auto ps = std::make_shared<GpiPs>();
    ps->surface = std::move(surface);
    gpi_default_table(ps->table);
    std::lock_guard<std::mutex> guard(ps_table_lock);
    HPS hps = next_hps++;
    ps_table.emplace(hps, std::move(ps));
    return hps;
}

// gpi_destroy_ps: forgets the handle; a call still running on it finishes first.
void gpi_destroy_ps(HPS hps)
{
    std::shared_ptr<GpiPs> ps;
    {
        std::lock_guard<std::mutex> guard(ps_table_lock);
        auto it = ps_table.find(hps);
        if (it == ps_table.end()) return;
        ps = std::move(it->second);
        ps_table.erase(it);
    }
    std::lock_guard<std::mutex> wait_for_running_call(ps->lock);
}

std::shared_ptr<GpiSurface> gpi_ps_surface(HPS hps)
{
    auto ps = find_ps(hps);
    return ps ? ps->surface : nullptr;
}

HPS gpi_create_memory_ps(LONG cx, LONG cy, qreal dpr)
{
    if (cx < 0 || cy < 0 || dpr <= 0) return gpi_fail(PMERR_INV_PARAMETER);
    return gpi_create_ps(gpi_surface_create(cx, cy, dpr));
}

QTransform gpi_pm_transform(LONG height)
{
    return QTransform(1, 0, 0, -1, 0.5, height - 0.5);
}

QRect gpi_qt_rect(LONG height, LONG x0, LONG y0, LONG x1, LONG y1)
{
    LONG left = std::min(x0, x1), right = std::max(x0, x1);
    LONG bottom = std::min(y0, y1), top = std::max(y0, y1);
    return QRect(QPoint(left, height - 1 - top), QPoint(right, height - 1 - bottom));
}

BOOL gpi_paint(GpiPs& ps, GpiDamage& damage, bool flipped, const GpiPaintFn& fn)
{
    if (DosQueryThreadStop()) return gpi_fail(PMERR_THREAD_STOPPED);
    GpiSurface& s = *ps.surface;
    if (!s.alive.load()) return gpi_fail(PMERR_SURFACE_DESTROYED);
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.image.isNull()) return TRUE;  // a surface of no size shows nothing
    QRect touched;
    QRect clip;
    if (ps.clipped) {
        if (ps.clip.xRight <= ps.clip.xLeft || ps.clip.yTop <= ps.clip.yBottom) return TRUE;
        clip = gpi_qt_rect(s.height, ps.clip.xLeft, ps.clip.yBottom, ps.clip.xRight - 1,
                           ps.clip.yTop - 1);
    }
    {
        QPainter p(&s.image);
        // Device pixels, set before the transform: a whole-pixel clip changes no pixel inside.
        if (ps.clipped) p.setClipRect(clip);
        if (flipped) p.setTransform(gpi_pm_transform(s.height));
        p.setRenderHint(QPainter::Antialiasing, ps.smooth);
        touched = fn(p, s.height);
    }
    damage.rect = touched.intersected(QRect(0, 0, s.width, s.height));
    if (ps.clipped) damage.rect = damage.rect.intersected(clip);
    damage.notify = s.on_drawn;
    return TRUE;
}

// ---- Attributes -------------------------------------------------------------------------

// GpiSetColor: the foreground colour, an index or RGB as the colour table says.
BOOL GpiSetColor(HPS hps, LONG lColor)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!gpi_valid_color(*ps, lColor)) return gpi_fail(PMERR_INV_COLOR_ATTR);
    ps->color = lColor;
    return TRUE;
}

// GpiQueryColor: the foreground colour; GPI_ALTERROR for a bad handle.
LONG GpiQueryColor(HPS hps)
{
    GpiPsRef ps(hps);
    return ps ? ps->color : GPI_ALTERROR;
}

// GpiSetBackColor: the colour behind text and patterns.
BOOL GpiSetBackColor(HPS hps, LONG lColor)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!gpi_valid_color(*ps, lColor)) return gpi_fail(PMERR_INV_COLOR_ATTR);
    ps->back_color = lColor;
    return TRUE;
}

// GpiQueryBackColor: the background colour; GPI_ALTERROR for a bad handle.
LONG GpiQueryBackColor(HPS hps)
{
    GpiPsRef ps(hps);
    return ps ? ps->back_color : GPI_ALTERROR;
}

// GpiSetMix: how the foreground meets what is drawn already.
BOOL GpiSetMix(HPS hps, LONG lMixMode)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    switch (lMixMode) {
        case FM_DEFAULT:
        case FM_OR:
        case FM_OVERPAINT:
        case FM_XOR:
        case FM_LEAVEALONE:
            ps->mix = lMixMode;
            return TRUE;
    }
    return gpi_fail(PMERR_INV_MIX_ATTR);
}

// GpiSetBackMix: whether the background is painted or left alone.
BOOL GpiSetBackMix(HPS hps, LONG lMixMode)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (lMixMode != BM_DEFAULT && lMixMode != BM_OVERPAINT && lMixMode != BM_LEAVEALONE)
        return gpi_fail(PMERR_INV_BACKGROUND_MIX_ATTR);
    ps->back_mix = lMixMode;
    return TRUE;
}

// GpiQueryBackMix: the background mix; GPI_ALTERROR for a bad handle.
LONG GpiQueryBackMix(HPS hps)
{
    GpiPsRef ps(hps);
    return ps ? ps->back_mix : GPI_ALTERROR;
}

// GpiSetLineType: solid or one of the dash patterns.
BOOL GpiSetLineType(HPS hps, LONG lLineType)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (lLineType < LINETYPE_DEFAULT || lLineType > LINETYPE_ALTERNATE)
        return gpi_fail(PMERR_INV_LINE_TYPE_ATTR);
    ps->line_type = lLineType;
    return TRUE;
}

// GpiSetSmoothing: antialiased edges for what is painted from now on.
BOOL GpiSetSmoothing(HPS hps, BOOL fSmooth)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    ps->smooth = fSmooth != FALSE;
    return TRUE;
}

// GpiIntersectClipRectangle: what is painted from now on stays inside the rectangle too.
LONG GpiIntersectClipRectangle(HPS hps, const RECTL* prcl)
{
    GpiPsRef ps(hps);
    if (!ps) return RGN_ERROR;
    if (!prcl) return gpi_fail(PMERR_INV_PARAMETER);
    RECTL c = *prcl;
    if (ps->clipped) {
        c.xLeft = std::max(c.xLeft, ps->clip.xLeft);
        c.yBottom = std::max(c.yBottom, ps->clip.yBottom);
        c.xRight = std::min(c.xRight, ps->clip.xRight);
        c.yTop = std::min(c.yTop, ps->clip.yTop);
    }
    ps->clipped = true;
    ps->clip = c;
    return c.xRight > c.xLeft && c.yTop > c.yBottom ? RGN_RECT : RGN_NULL;
}

// GpiSetClipRegion: NULLHANDLE paints everywhere again.
LONG GpiSetClipRegion(HPS hps, HRGN hrgn, HRGN* phrgnOld)
{
    GpiPsRef ps(hps);
    if (!ps) return RGN_ERROR;
    if (hrgn != NULLHANDLE) return gpi_fail(PMERR_INV_HRGN);
    if (phrgnOld) *phrgnOld = NULLHANDLE;
    ps->clipped = false;
    return RGN_RECT;
}

// GpiSetPattern: the fill pattern of areas and paths.
BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!gpi_valid_pattern(lPatternSymbol)) return gpi_fail(PMERR_INV_PATTERN_ATTR);
    ps->pattern = lPatternSymbol;
    return TRUE;
}

// GpiSetCurrentPosition: inside a path the next segment starts a new figure here.
BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptlPoint)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!pptlPoint) return gpi_fail(PMERR_INV_PARAMETER);
    ps->pos = *pptlPoint;
    ps->figure_open = false;
    return TRUE;
}

// GpiMove: GpiSetCurrentPosition under its short name.
BOOL GpiMove(HPS hps, const POINTL* pptlPoint)
{
    return GpiSetCurrentPosition(hps, pptlPoint);
}

// GpiQueryCurrentPosition: where the next line or text starts.
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* pptlPoint)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!pptlPoint) return gpi_fail(PMERR_INV_PARAMETER);
    *pptlPoint = ps->pos;
    return TRUE;
}

// gpi_fill_rect: overpaints the rectangle in a colour of the PS's mode (for WinFillRect).
BOOL gpi_fill_rect(HPS hps, const RECTL* prcl, LONG colour)
{
    GpiDamage damage;
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!prcl) return gpi_fail(PMERR_INV_PARAMETER);
    QRgb rgb;
    if (!gpi_resolve_color(*ps, colour, true, &rgb)) return gpi_fail(PMERR_INV_COLOR_ATTR);
    if (prcl->xRight <= prcl->xLeft || prcl->yTop <= prcl->yBottom) return TRUE;
    return gpi_paint(*ps, damage, false, [&](QPainter& p, LONG height) {
        QRect r = gpi_qt_rect(height, prcl->xLeft, prcl->yBottom, prcl->xRight - 1, prcl->yTop - 1);
        p.fillRect(r, QColor(rgb));
        return r;
    });
}
