// Area patterns: 8 by 8 cells anchored at the PM origin, drawn at full device resolution.
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "platform/gpi/gpi_private.h"

// Ordered-dither thresholds for the DENSE and HALFTONE patterns.
static const int bayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

bool gpi_valid_pattern(LONG pattern)
{
    return (pattern >= PATSYM_DEFAULT && pattern <= PATSYM_DIAGHATCH) || pattern == PATSYM_BLANK;
}

// Whether cell pixel (x, y) (y upwards) is drawn in the foreground colour.
static bool pattern_bit(LONG pattern, int x, int y)
{
    int rise = (x - y + 8) % 8, fall = (x + y) % 8;
    switch (pattern) {
        case PATSYM_DEFAULT:
        case PATSYM_SOLID:
            return true;
        case PATSYM_NOSHADE:
        case PATSYM_BLANK:
            return false;
        case PATSYM_VERT:
            return x == 0;
        case PATSYM_HORIZ:
            return y == 0;
        case PATSYM_DIAG1:
            return rise == 0;
        case PATSYM_DIAG2:
            return rise <= 1;
        case PATSYM_DIAG3:
            return fall == 0;
        case PATSYM_DIAG4:
            return fall <= 1;
        case PATSYM_HALFTONE:
            return (x + y) % 2 == 0;
        case PATSYM_HATCH:
            return x == 0 || y == 0;
        case PATSYM_DIAGHATCH:
            return rise == 0 || fall == 0;
        default: {  // DENSE1 (nearly solid) to DENSE8 (sparse)
            static const int level[9] = {64, 60, 52, 44, 32, 24, 16, 8, 4};
            return bayer8[y][x] < level[pattern];
        }
    }
}

QBrush gpi_area_brush(const GpiPs& ps, qreal dpr)
{
    QColor fore = gpi_fore(ps);
    bool gaps = ps.back_mix == BM_OVERPAINT;
    if (ps.pattern == PATSYM_SOLID || ps.pattern == PATSYM_DEFAULT) return QBrush(fore);
    if (ps.pattern == PATSYM_BLANK || ps.pattern == PATSYM_NOSHADE)
        return gaps ? QBrush(gpi_back(ps)) : QBrush(Qt::NoBrush);
    // One cell pixel becomes a block of device pixels, so the pattern keeps its look and
    // stays sharp on high-density screens.
    int scale = std::max(1, (int)std::lround(dpr));
    QImage cell(8 * scale, 8 * scale, QImage::Format_ARGB32_Premultiplied);
    QRgb on = fore.rgba();
    QRgb off = gaps ? gpi_back(ps).rgba() : qRgba(0, 0, 0, 0);
    // Row r of the texture lies r device rows above the bottom of the surface.
    for (int r = 0; r < cell.height(); ++r) {
        QRgb* line = reinterpret_cast<QRgb*>(cell.scanLine(r));
        for (int c = 0; c < cell.width(); ++c)
            line[c] = pattern_bit(ps.pattern, c / scale, r / scale) ? on : off;
    }
    QBrush brush(cell);
    // Texture pixel (u, v) lands on device pixel (u, device height - 1 - v) under the PM
    // painter transform, whatever the ratio.
    brush.setTransform(QTransform(1 / dpr, 0, 0, 1 / dpr, -0.5, -0.5));
    return brush;
}

// Each channel of x times a / 255, rounded as the raster engine rounds it.
static inline QRgb byte_mul(QRgb x, uint a)
{
    uint t = (x & 0xFF00FF) * a;
    t = (t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8;
    t &= 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080);
    x &= 0xFF00FF00;
    return x | t;
}

bool gpi_fill_pattern_smooth(const GpiPs& ps, QPainter& p, const QPainterPath& area)
{
    GpiSurface& s = *ps.surface;
    QImage& image = s.image;
    qreal dpr = image.devicePixelRatio();
    int scale = (int)std::lround(dpr);
    bool texture = ps.pattern != PATSYM_SOLID && ps.pattern != PATSYM_DEFAULT &&
                   ps.pattern != PATSYM_BLANK && ps.pattern != PATSYM_NOSHADE;
    if (!texture || !ps.smooth || dpr != scale || scale < 1 || scale > 4 ||
        p.transform() != gpi_pm_transform(s.height) ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // gpi_paint's clip (logical, empty or within the image) and what it is in device pixels.
    QRect clip = ps.clipped ? gpi_qt_rect(s.height, ps.clip.xLeft, ps.clip.yBottom,
                                          ps.clip.xRight - 1, ps.clip.yTop - 1)
                            : QRect(0, 0, s.width, s.height);
    QRect device_clip(clip.topLeft() * scale, clip.size() * scale);
    QRect box =
        device_clip & image.rect() &
        p.deviceTransform().mapRect(area.boundingRect()).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (box.isEmpty()) return true;
    if (s.coverage.size() != image.size() || s.coverage.devicePixelRatio() != dpr) {
        s.coverage = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
        if (s.coverage.isNull()) return false;
        s.coverage.setDevicePixelRatio(dpr);
        s.coverage.fill(0);
    }
    // The coverage of every pixel as the painter's fill weighs it: an opaque white fill leaves
    // exactly that in the alpha channel.
    {
        QPainter m(&s.coverage);
        if (ps.clipped) m.setClipRect(clip);
        m.setTransform(p.transform());
        m.setRenderHint(QPainter::Antialiasing, true);
        m.fillPath(area, Qt::white);
    }
    // The cell at full device resolution, as gpi_area_brush makes it.
    const int side = 8 * scale;
    QRgb on = gpi_fore(ps).rgba();
    QRgb off = ps.back_mix == BM_OVERPAINT ? gpi_back(ps).rgba() : 0;
    QRgb cell[32 * 32];
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u)
            cell[v * side + u] = pattern_bit(ps.pattern, u / scale, v / scale) ? on : off;
    // Each covered pixel takes its cell pixel over what it holds: cell row v lies v device rows
    // above the bottom of the image, repeated. The scratch is left clear.
    for (int r = box.top(); r <= box.bottom(); ++r) {
        QRgb* weight = reinterpret_cast<QRgb*>(s.coverage.scanLine(r));
        QRgb* dest = reinterpret_cast<QRgb*>(image.scanLine(r));
        const QRgb* row = cell + (image.height() - 1 - r) % side * side;
        for (int x = box.left(); x <= box.right(); ++x) {
            uint c = qAlpha(weight[x]);
            if (!c) continue;
            weight[x] = 0;
            QRgb src = byte_mul(row[x % side], c);
            dest[x] = src + byte_mul(dest[x], qAlpha(~src));
        }
    }
    return true;
}
