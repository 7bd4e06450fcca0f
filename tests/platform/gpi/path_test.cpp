// PM coordinates, angles and 16.16 arguments of arcs, lines and boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/gpi/gpi_test.h"

static const ULONG white = 0xFFFFFF, red = 0xFF0000;

// The pixel at angle a (degrees, counter-clockwise from +x) and distance d from the centre.
static ULONG at_angle(const MemPs& ps, POINTL c, double a, double d)
{
    double rad = a * M_PI / 180.0;
    return ps.pixel(c.x + (LONG)std::lround(d * std::cos(rad)),
                    c.y + (LONG)std::lround(d * std::sin(rad)));
}

TEST(GpiPartialArc, SlicesRunCounterClockwiseFromThreeOClock)
{
    const POINTL c = {100, 100};
    const LONG r = 80;
    const struct {
        LONG start, sweep;
        bool filled[4];  // the quadrants upper right, upper left, lower left, lower right
    } table[] = {
        {0, 90, {true, false, false, false}},   {90, 90, {false, true, false, false}},
        {180, 90, {false, false, true, false}}, {270, 90, {false, false, false, true}},
        {0, 180, {true, true, false, false}},   {90, 270, {false, true, true, true}},
        {0, 360, {true, true, true, true}},     {315, 90, {true, false, false, true}},
    };
    for (const auto& t : table) {
        MemPs ps(200, 200);
        HRGN rgn = gpi_test_slice(ps.hps, c, r, t.start, t.sweep);
        ASSERT_NE(rgn, 0u);
        ASSERT_TRUE(GpiSetColor(ps.hps, CLR_RED));
        ASSERT_EQ(GpiPaintRegion(ps.hps, rgn), GPI_OK);
        for (int q = 0; q < 4; ++q) {
            double a = 45 + 90 * q;
            if (t.start == 315) a = q == 0 ? 20 : q == 3 ? 340 : a;  // a slice across 0 degrees
            for (double d : {10.0, 40.0, 75.0})
                EXPECT_EQ(at_angle(ps, c, a, d), t.filled[q] ? red : white)
                    << "slice " << t.start << "+" << t.sweep << " quadrant " << q << " d " << d;
        }
        // The radius is 80 pixels, not a raw 16.16 number: nothing beyond it.
        for (int a = 0; a < 360; a += 30)
            EXPECT_EQ(at_angle(ps, c, a, r + 4), white) << a;
        GpiDestroyRegion(ps.hps, rgn);
    }
}

TEST(GpiPartialArc, FractionalFixedArgumentsAreHonoured)
{
    MemPs ps(250, 250);
    const POINTL c = {100, 100};
    // Radius 100.5, start 0.5 degrees, sweep 45: the slice ends at 45.5 degrees.
    GpiSetCurrentPosition(ps.hps, &c);
    GpiBeginPath(ps.hps, 1);
    ASSERT_EQ(
        GpiPartialArc(ps.hps, &c, MAKEFIXED(100, 0x8000), MAKEFIXED(0, 0x8000), MAKEFIXED(45, 0)),
        GPI_OK);
    GpiEndPath(ps.hps);
    HRGN rgn = GpiPathToRegion(ps.hps, 1, FPATH_ALTERNATE);
    ASSERT_NE(rgn, 0u);
    const struct {
        LONG dx, dy, expected;
    } table[] = {
        {60, 61, PRGN_INSIDE},   // 45.47 degrees
        {60, 62, PRGN_OUTSIDE},  // 45.94 degrees
        {71, 71, PRGN_INSIDE},   // 100.41 away
        {72, 71, PRGN_OUTSIDE},  // 101.1 away
        {90, 1, PRGN_INSIDE},    // 0.64 degrees
        {50, -1, PRGN_OUTSIDE},
    };
    for (const auto& t : table) {
        POINTL p = {c.x + t.dx, c.y + t.dy};
        EXPECT_EQ(GpiPtInRegion(ps.hps, rgn, &p), t.expected) << t.dx << "," << t.dy;
    }
    GpiDestroyRegion(ps.hps, rgn);
}

TEST(GpiPartialArc, DrawsTheLineToItsStartAndMovesTheCurrentPosition)
{
    MemPs ps(200, 200);
    const POINTL c = {100, 100}, from = {10, 100};
    ASSERT_TRUE(GpiSetColor(ps.hps, CLR_RED));
    GpiSetCurrentPosition(ps.hps, &from);
    // Sweep 0: only the straight line from the current position to (150, 100).
    ASSERT_EQ(GpiPartialArc(ps.hps, &c, MAKEFIXED(50, 0), MAKEFIXED(0, 0), MAKEFIXED(0, 0)),
              GPI_OK);
    for (LONG x : {10, 60, 120, 150})
        EXPECT_EQ(ps.pixel(x, 100), red) << x;
    EXPECT_EQ(ps.pixel(153, 100), white);
    EXPECT_EQ(ps.count(red, 0, 0, 200, 99), 0);
    EXPECT_EQ(ps.count(red, 0, 102, 200, 200), 0);
    POINTL pos;
    ASSERT_TRUE(GpiQueryCurrentPosition(ps.hps, &pos));
    EXPECT_EQ(pos.x, 150);
    EXPECT_EQ(pos.y, 100);
    // A quarter arc from there ends at the top of the circle.
    ASSERT_EQ(GpiPartialArc(ps.hps, &c, MAKEFIXED(50, 0), MAKEFIXED(0, 0), MAKEFIXED(90, 0)),
              GPI_OK);
    ASSERT_TRUE(GpiQueryCurrentPosition(ps.hps, &pos));
    EXPECT_EQ(pos.x, 100);
    EXPECT_EQ(pos.y, 150);
    // The one-pixel outline passes within a pixel of the exact circle.
    const double rad = M_PI / 4;
    const LONG ox = 100 + (LONG)std::lround(50 * std::cos(rad)), oy = ox;
    EXPECT_GT(ps.count(red, ox - 1, oy - 1, ox + 2, oy + 2), 0);
    EXPECT_EQ(ps.count(red, 0, 101, 99, 200), 0);     // nothing in the upper left
    EXPECT_EQ(ps.count(red, 102, 102, 130, 130), 0);  // an outline, not a fill
}

TEST(GpiLine, CoversBothEndsInPmCoordinates)
{
    MemPs ps(20, 20);
    ASSERT_TRUE(GpiSetColor(ps.hps, CLR_RED));
    POINTL a = {2, 0}, b = {9, 0}, c = {9, 7};
    GpiMove(ps.hps, &a);
    ASSERT_EQ(GpiLine(ps.hps, &b), GPI_OK);
    ASSERT_EQ(GpiLine(ps.hps, &c), GPI_OK);
    // The bottom row of the image holds the horizontal line, column 9 the vertical one.
    EXPECT_EQ(ps.count(red, 0, 0, 20, 1), 8);
    EXPECT_EQ(ps.count(red, 9, 0, 10, 20), 8);
    EXPECT_EQ(ps.count(red, 0, 0, 20, 20), 8 + 7);
    EXPECT_EQ(ps.pixel(1, 0), white);
    EXPECT_EQ(ps.pixel(9, 8), white);
    // Invisible lines draw nothing.
    ASSERT_TRUE(GpiSetLineType(ps.hps, LINETYPE_INVISIBLE));
    POINTL d = {2, 15};
    ASSERT_EQ(GpiLine(ps.hps, &d), GPI_OK);
    EXPECT_EQ(ps.count(red, 0, 0, 20, 20), 15);
    EXPECT_FALSE(GpiSetLineType(ps.hps, 42));
}

TEST(GpiBox, FillsAndOutlinesWithBothCornersIncluded)
{
    MemPs ps(20, 20);
    ASSERT_TRUE(GpiSetColor(ps.hps, CLR_BLUE));
    POINTL a = {12, 11}, b = {3, 4};
    GpiMove(ps.hps, &a);
    ASSERT_EQ(GpiBox(ps.hps, DRO_FILL, &b, 0, 0), GPI_OK);
    EXPECT_EQ(ps.count(0x0000FF, 0, 0, 20, 20), 10 * 8);
    EXPECT_EQ(ps.pixel(3, 4), 0x0000FFu);
    EXPECT_EQ(ps.pixel(12, 11), 0x0000FFu);

    MemPs outline(20, 20);
    ASSERT_TRUE(GpiSetColor(outline.hps, CLR_RED));
    GpiMove(outline.hps, &a);
    ASSERT_EQ(GpiBox(outline.hps, DRO_OUTLINE, &b, 0, 0), GPI_OK);
    EXPECT_EQ(outline.count(red, 0, 0, 20, 20), 2 * 10 + 2 * 6);
    EXPECT_EQ(outline.pixel(7, 7), white);
    EXPECT_EQ(GpiBox(outline.hps, 7, &b, 0, 0), GPI_ERROR);
}
