// Regions: device-independent areas in PM coordinates, shared by every thread and surface.
#include <QImage>

#include <cmath>
#include <unordered_map>

#include "platform/gpi/gpi_private.h"

// A region never changes once made, so a holder may use it without a lock.
struct GpiRegion {
    QPainterPath area;  // PM coordinates, point (x, y) at the centre of pixel (x, y)
};

static std::mutex region_table_lock;
static std::unordered_map<HRGN, std::shared_ptr<const GpiRegion>> region_table;
static HRGN next_hrgn = 0x40000000;

static HRGN add_region(QPainterPath area)
{
    auto region = std::make_shared<GpiRegion>();
    region->area = std::move(area);
    std::lock_guard<std::mutex> guard(region_table_lock);
    HRGN hrgn = next_hrgn++;
    region_table.emplace(hrgn, std::move(region));
    return hrgn;
}

static std::shared_ptr<const GpiRegion> find_region(HRGN hrgn)
{
    std::lock_guard<std::mutex> guard(region_table_lock);
    auto it = region_table.find(hrgn);
    if (it != region_table.end()) return it->second;
    gpi_fail(PMERR_INV_HRGN);
    return nullptr;
}

// GpiPathToRegion: the ended path, every figure closed, filled by the chosen rule.
HRGN GpiPathToRegion(HPS hps, LONG lPath, LONG lOptions)
{
    GpiPsRef ps(hps);
    if (!ps) return 0;
    if (lPath != 1) return gpi_fail(PMERR_INV_PATH_ID);
    if (lOptions != FPATH_ALTERNATE && lOptions != FPATH_WINDING)
        return gpi_fail(PMERR_INV_FILL_PATH_OPTIONS);
    if (ps->path_state == GpiPs::PATH_OPEN) return gpi_fail(PMERR_PATH_INCOMPLETE);
    if (ps->path_state == GpiPs::PATH_NONE) return gpi_fail(PMERR_PATH_UNKNOWN);
    QPainterPath area = std::move(ps->path);
    ps->path = QPainterPath();
    ps->path_state = GpiPs::PATH_NONE;
    area.setFillRule(lOptions == FPATH_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return add_region(std::move(area));
}

// GpiCreateRegion: the union of rectangles (right and top edges excluded).
HRGN GpiCreateRegion(HPS hps, LONG lCount, const RECTL* arclRectangles)
{
    GpiPsRef ps(hps);
    if (!ps) return 0;
    if (lCount < 0 || (lCount > 0 && !arclRectangles)) return gpi_fail(PMERR_INV_LENGTH_OR_COUNT);
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    for (LONG i = 0; i < lCount; ++i) {
        const RECTL& r = arclRectangles[i];
        if (r.xRight > r.xLeft && r.yTop > r.yBottom)
            area.addRect(
                QRectF(r.xLeft - 0.5, r.yBottom - 0.5, r.xRight - r.xLeft, r.yTop - r.yBottom));
    }
    return add_region(std::move(area));
}

// GpiDestroyRegion: the handle is gone; any presentation space may destroy it.
BOOL GpiDestroyRegion(HPS hps, HRGN hrgn)
{
    (void)hps;  // regions are not tied to a presentation space
    std::lock_guard<std::mutex> guard(region_table_lock);
    if (region_table.erase(hrgn) == 0) return gpi_fail(PMERR_INV_HRGN);
    return TRUE;
}

// GpiPaintRegion: the area in the current colour and pattern.
LONG GpiPaintRegion(HPS hps, HRGN hrgn)
{
    GpiDamage damage;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ERROR;
    auto region = find_region(hrgn);
    if (!region) return GPI_ERROR;
    return gpi_paint(*ps, damage, true,
                     [&](QPainter& p, LONG height) {
                         if (!gpi_apply_mix(*ps, p)) return QRect();
                         QBrush brush = gpi_area_brush(*ps, p.device()->devicePixelRatioF());
                         if (brush.style() == Qt::NoBrush) return QRect();
                         if (!gpi_fill_pattern_smooth(*ps, p, region->area))
                             p.fillPath(region->area, brush);
                         return gpi_pm_transform(height)
                             .mapRect(region->area.boundingRect())
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1);
                     })
               ? GPI_OK
               : GPI_ERROR;
}

// GpiPtInRegion: the point's pixel is rasterised as painting at ratio 1 would do, so a
// point hits exactly where the region paints.
LONG GpiPtInRegion(HPS hps, HRGN hrgn, const POINTL* pptlPoint)
{
    (void)hps;  // regions are device independent: any presentation space may test them
    if (!pptlPoint) return gpi_fail(PMERR_INV_PARAMETER), PRGN_ERROR;
    auto region = find_region(hrgn);
    if (!region) return PRGN_ERROR;
    QRectF bounds = region->area.boundingRect().adjusted(-1, -1, 1, 1);
    if (!bounds.contains(pptlPoint->x, pptlPoint->y)) return PRGN_OUTSIDE;
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.fill(0);
    {
        QPainter p(&probe);
        // The same mapping as painting, moved by whole pixels so the point's pixel is (0, 0).
        p.setTransform(QTransform(1, 0, 0, -1, 0.5 - pptlPoint->x, 0.5 + pptlPoint->y));
        p.fillPath(region->area, Qt::black);
    }
    return qAlpha(probe.pixel(0, 0)) > 127 ? PRGN_INSIDE : PRGN_OUTSIDE;
}

// GpiQueryRegionBox: the bounding box of the pixels the region covers.
LONG GpiQueryRegionBox(HPS hps, HRGN hrgn, RECTL* prclBound)
{
    (void)hps;
    if (!prclBound) return gpi_fail(PMERR_INV_PARAMETER), RGN_ERROR;
    auto region = find_region(hrgn);
    if (!region) return RGN_ERROR;
    QRectF b = region->area.boundingRect();
    if (region->area.isEmpty() || b.width() <= 0 || b.height() <= 0) {
        *prclBound = {0, 0, 0, 0};
        return RGN_NULL;
    }
    // Pixels whose centres the outline encloses.
    prclBound->xLeft = (LONG)std::ceil(b.left());
    prclBound->yBottom = (LONG)std::ceil(b.top());
    prclBound->xRight = (LONG)std::floor(b.right()) + 1;
    prclBound->yTop = (LONG)std::floor(b.bottom()) + 1;
    return RGN_COMPLEX;  // callers only tell empty regions from others
}
