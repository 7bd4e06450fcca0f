// Lines, arcs and boxes, drawn at once or gathered into the presentation space's path.
#include <QPen>

#include <cmath>

#include "platform/gpi/gpi_private.h"

static double fixed_value(FIXED fx)
{
    return fx / 65536.0;
}

// The pen of the PS's line type, one logical pixel wide; Qt::NoPen for invisible lines.
static QPen line_pen(const GpiPs& ps)
{
    QPen pen(gpi_fore(ps), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    switch (ps.line_type) {
        case LINETYPE_INVISIBLE:
            return QPen(Qt::NoPen);
        case LINETYPE_DOT:
        case LINETYPE_ALTERNATE:
            pen.setStyle(Qt::DotLine);
            break;
        case LINETYPE_SHORTDASH:
        case LINETYPE_LONGDASH:
            pen.setStyle(Qt::DashLine);
            break;
        case LINETYPE_DASHDOT:
            pen.setStyle(Qt::DashDotLine);
            break;
        case LINETYPE_DOUBLEDOT:
        case LINETYPE_DASHDOUBLEDOT:
            pen.setStyle(Qt::DashDotDotLine);
            break;
    }
    if (pen.style() != Qt::SolidLine) pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The touched rectangle, in logical Qt coordinates, of a PM-space shape.
static QRect touched(const QPainterPath& shape, LONG height)
{
    return gpi_pm_transform(height).map(shape).boundingRect().toAlignedRect().adjusted(-1, -1, 1,
                                                                                       1);
}

// Strokes a PM-space path with the PS's line attributes.
static BOOL stroke(GpiPs& ps, GpiDamage& damage, const QPainterPath& shape)
{
    return gpi_paint(ps, damage, true, [&](QPainter& p, LONG height) {
        if (!gpi_apply_mix(ps, p)) return QRect();
        p.strokePath(shape, line_pen(ps));
        return touched(shape, height);
    });
}

// Continues the path's figure, starting it at the current position where none is open.
static void path_continue(GpiPs& ps, POINTL from)
{
    if (!ps.figure_open) {
        ps.path.moveTo(from.x, from.y);
        ps.figure_open = true;
    }
}

// GpiBeginPath: starts path 1 afresh; the drawing calls add to it until GpiEndPath.
BOOL GpiBeginPath(HPS hps, LONG idPath)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (idPath != 1) return gpi_fail(PMERR_INV_PATH_ID);
    if (ps->path_state == GpiPs::PATH_OPEN) return gpi_fail(PMERR_ALREADY_IN_PATH);
    ps->path = QPainterPath();
    ps->path_state = GpiPs::PATH_OPEN;
    ps->figure_open = false;
    return TRUE;
}

// GpiEndPath: the path is ready to be filled.
BOOL GpiEndPath(HPS hps)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (ps->path_state != GpiPs::PATH_OPEN) return gpi_fail(PMERR_NOT_IN_PATH);
    ps->path_state = GpiPs::PATH_ENDED;
    ps->figure_open = false;
    return TRUE;
}

// GpiCloseFigure: a line back to the start of the open figure.
BOOL GpiCloseFigure(HPS hps)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (ps->path_state != GpiPs::PATH_OPEN) return gpi_fail(PMERR_NOT_IN_PATH);
    if (ps->figure_open) {
        ps->path.closeSubpath();
        ps->figure_open = false;
    }
    return TRUE;
}

// GpiLine: a line to the point, both ends drawn.
LONG GpiLine(HPS hps, const POINTL* pptlEndPoint)
{
    GpiDamage damage;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ERROR;
    if (!pptlEndPoint) return gpi_fail(PMERR_INV_PARAMETER);
    QPainterPath segment;
    segment.moveTo(ps->pos.x, ps->pos.y);
    segment.lineTo(pptlEndPoint->x, pptlEndPoint->y);
    POINTL from = ps->pos;
    ps->pos = *pptlEndPoint;
    if (ps->path_state == GpiPs::PATH_OPEN) {
        path_continue(*ps, from);
        ps->path.lineTo(pptlEndPoint->x, pptlEndPoint->y);
        return GPI_OK;
    }
    return stroke(*ps, damage, segment) ? GPI_OK : GPI_ERROR;
}

// GpiPartialArc: line to the arc's start, then the arc counter-clockwise (PM's y is up, so
// Qt's angles are negated: Qt counts them for a y-down system).
LONG GpiPartialArc(HPS hps, const POINTL* pptlCenter, FIXED fxMultiplier, FIXED fxStartAngle,
                   FIXED fxSweepAngle)
{
    GpiDamage damage;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ERROR;
    if (!pptlCenter) return gpi_fail(PMERR_INV_PARAMETER);
    double radius = fixed_value(fxMultiplier);
    double start = fixed_value(fxStartAngle), sweep = fixed_value(fxSweepAngle);
    if (radius < 0) return gpi_fail(PMERR_INV_PARAMETER);
    QRectF circle(pptlCenter->x - radius, pptlCenter->y - radius, 2 * radius, 2 * radius);
    QPainterPath segment;
    segment.moveTo(ps->pos.x, ps->pos.y);
    segment.arcTo(circle, -start, -sweep);
    double end = (start + sweep) * M_PI / 180.0;
    POINTL end_point = {(LONG)std::lround(pptlCenter->x + radius * std::cos(end)),
                        (LONG)std::lround(pptlCenter->y + radius * std::sin(end))};
    if (ps->path_state == GpiPs::PATH_OPEN) {
        path_continue(*ps, ps->pos);
        ps->path.arcTo(circle, -start, -sweep);
        ps->pos = end_point;
        return GPI_OK;
    }
    ps->pos = end_point;
    return stroke(*ps, damage, segment) ? GPI_OK : GPI_ERROR;
}

// GpiBox: the rectangle between the current position and the point, corners included.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound)
{
    GpiDamage damage;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ERROR;
    if (!pptlPoint) return gpi_fail(PMERR_INV_PARAMETER);
    if (lControl != DRO_FILL && lControl != DRO_OUTLINE && lControl != DRO_OUTLINEFILL)
        return gpi_fail(PMERR_INV_BOX_CONTROL);
    double left = std::min(ps->pos.x, pptlPoint->x), right = std::max(ps->pos.x, pptlPoint->x);
    double bottom = std::min(ps->pos.y, pptlPoint->y), top = std::max(ps->pos.y, pptlPoint->y);
    QRectF box(left, bottom, right - left, top - bottom);
    QPainterPath shape;
    if (lHRound > 0 || lVRound > 0)
        shape.addRoundedRect(box, lHRound / 2.0, lVRound / 2.0);
    else
        shape.addRect(box);
    if (ps->path_state == GpiPs::PATH_OPEN) {
        ps->path.addPath(shape);
        ps->figure_open = false;
        return GPI_OK;
    }
    bool fill = lControl != DRO_OUTLINE, outline = lControl != DRO_FILL;
    return gpi_paint(*ps, damage, true,
                     [&](QPainter& p, LONG height) {
                         if (!gpi_apply_mix(*ps, p)) return QRect();
                         if (fill) {
                             // The filled area reaches the outer edges of the corner pixels.
                             QPainterPath area;
                             if (lHRound > 0 || lVRound > 0)
                                 area.addRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5),
                                                     lHRound / 2.0, lVRound / 2.0);
                             else
                                 area.addRect(box.adjusted(-0.5, -0.5, 0.5, 0.5));
                             p.fillPath(area, gpi_area_brush(*ps, p.device()->devicePixelRatioF()));
                         }
                         if (outline) p.strokePath(shape, line_pen(*ps));
                         return touched(shape, height);
                     })
               ? GPI_OK
               : GPI_ERROR;
}
