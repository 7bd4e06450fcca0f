// Smooth patterned fills against the painter's own texture fill. A binary of its own, outside
// the ThreadSanitizer set: the painter splits its reference fill over Qt's thread pool, whose
// locks the uninstrumented Qt hides from the sanitizer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <iterator>
#include <set>

#include "platform/gpi/gpi_private.h"
#include "tests/platform/gpi/gpi_test.h"

// Smooth patterned slices painted one over the other, with and without a clip, against the
// painter's own fill with the brush of the same pattern: the same pixels, the edges' blends
// included, on surfaces of odd and even height and at pixel ratios 1, 2 and 3.
TEST(GpiPaintRegion, SmoothPatternsPaintWhatThePaintersTextureFillPaints)
{
    const struct {
        LONG pattern, back_mix;
        LONG width, height;
        bool clipped;
        qreal dpr;
    } table[] = {
        {PATSYM_DIAG1, BM_OVERPAINT, 300, 240, false, 1},
        {PATSYM_DIAG1, BM_LEAVEALONE, 301, 241, false, 1},
        {PATSYM_HATCH, BM_OVERPAINT, 300, 241, true, 1},
        {PATSYM_DENSE3, BM_OVERPAINT, 257, 240, false, 1},
        {PATSYM_DIAG3, BM_LEAVEALONE, 300, 240, true, 1},
        {PATSYM_HALFTONE, BM_OVERPAINT, 299, 199, true, 1},
        {PATSYM_DIAG1, BM_OVERPAINT, 301, 241, true, 2},
        {PATSYM_DENSE3, BM_LEAVEALONE, 300, 240, false, 2},
        {PATSYM_DIAG4, BM_OVERPAINT, 299, 201, true, 3},
    };
    const struct {
        LONG start, sweep, radius;
    } slices[] = {{0, 1, 110},   {1, 1, 110},    {44, 3, 95},    {90, 1, 110},  {91, 80, 60},
                  {171, 1, 110}, {200, 150, 33}, {350, 10, 110}, {30, 300, 12}, {12, 0, 110}};
    for (const auto& t : table) {
        MemPs ps(t.width, t.height, t.dpr);
        ps.fill(0x336699);
        QImage want = gpi_surface_snapshot(ps.surface());
        POINTL centre = {t.width / 2, t.height / 2};
        RECTL clip = {40, 30, t.width - 70, t.height - 20};
        if (t.clipped) {
            ASSERT_EQ(GpiIntersectClipRectangle(ps.hps, &clip), RGN_RECT);
        }
        GpiPs mirror;  // the brush's attributes, for the painter's fill
        mirror.rgb_mode = true;
        mirror.back_color = 0xE0E0E0;
        mirror.back_mix = t.back_mix;
        mirror.pattern = t.pattern;
        GpiSetSmoothing(ps.hps, TRUE);
        GpiSetPattern(ps.hps, t.pattern);
        GpiSetBackColor(ps.hps, mirror.back_color);
        GpiSetBackMix(ps.hps, t.back_mix);
        for (size_t i = 0; i < std::size(slices); ++i) {
            const auto& sl = slices[i];
            mirror.color = 0x102030 * (LONG)(i + 1) & 0xFFFFFF;
            GpiSetColor(ps.hps, mirror.color);
            HRGN rgn = gpi_test_slice(ps.hps, centre, sl.radius, sl.start, sl.sweep);
            ASSERT_NE(rgn, 0u);
            ASSERT_EQ(GpiPaintRegion(ps.hps, rgn), GPI_OK);
            GpiDestroyRegion(ps.hps, rgn);
            QPainterPath area;
            double r = sl.radius;
            area.moveTo(centre.x, centre.y);
            area.arcTo(QRectF(centre.x - r, centre.y - r, 2 * r, 2 * r), -sl.start, -sl.sweep);
            area.setFillRule(Qt::OddEvenFill);
            QPainter p(&want);
            if (t.clipped)
                p.setClipRect(gpi_qt_rect(t.height, clip.xLeft, clip.yBottom, clip.xRight - 1,
                                          clip.yTop - 1));
            p.setTransform(gpi_pm_transform(t.height));
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(area, gpi_area_brush(mirror, t.dpr));
        }
        QImage got = gpi_surface_snapshot(ps.surface());
        ASSERT_EQ(got.size(), want.size());
        int differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                differing += got.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(differing, 0) << t.pattern << " " << t.back_mix << " " << t.height << " "
                                << t.dpr;
        // The edges were blended, so the test saw more than whole pixels.
        std::set<QRgb> whole = {0x336699, static_cast<QRgb>(mirror.back_color)};
        for (size_t i = 0; i < std::size(slices); ++i)
            whole.insert(0x102030 * (QRgb)(i + 1) & 0xFFFFFF);
        int blended = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                blended += !whole.count(got.pixel(x, y) & 0xFFFFFF);
        EXPECT_GT(blended, 100);
    }
}
