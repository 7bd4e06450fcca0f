// Regions: painting with patterns and background mixes, hit tests, failures, threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/gpi/gpi_private.h"
#include "tests/platform/gpi/gpi_test.h"

// Builds regions from rectangles and paths, then compares three views of them: the pixels they
// paint, the answers of GpiPtInRegion, and the error ids of failed calls. A region is a handle
// that outlives the path, the presentation space and the thread it was made with, so each
// successful one must be destroyed explicitly, and the last two tests do so from other threads.
// The colours here are plain RGB values and can be passed to GpiSetColor only after the space has
// been put in RGB mode; otherwise the CLR_ indices are used.
static const ULONG red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;

// A 64 x 64 square region at (8, 8) painted red in DIAG1 over green, background colour blue.
static void paint_hatched(const MemPs& ps, LONG back_mix)
{
    // Must come first: fill also leaves the space in RGB mode, without which red and blue below
    // would be refused as table indices.
    ps.fill(green);
    RECTL square = {8, 8, 72, 72};
    HRGN rgn = GpiCreateRegion(ps.hps, 1, &square);
    // A failed ASSERT only returns from this helper, so the calling test goes on and its own pixel
    // checks fail too.
    ASSERT_NE(rgn, 0u);
    ASSERT_TRUE(GpiSetColor(ps.hps, (LONG)red));
    ASSERT_TRUE(GpiSetBackColor(ps.hps, (LONG)blue));
    ASSERT_TRUE(GpiSetBackMix(ps.hps, back_mix));
    ASSERT_TRUE(GpiSetPattern(ps.hps, PATSYM_DIAG1));
    ASSERT_EQ(GpiPaintRegion(ps.hps, rgn), GPI_OK);
    GpiDestroyRegion(ps.hps, rgn);
}

TEST(GpiPaintRegion, HatchGapsTakeTheBackgroundColourOnlyUnderOverpaint)
{
    // The gap colour is blue where the background is painted and green where the earlier fill
    // shows through; BM_DEFAULT has to behave like BM_LEAVEALONE.
    const struct {
        LONG back_mix;
        ULONG gap;
    } table[] = {{BM_OVERPAINT, blue}, {BM_LEAVEALONE, green}, {BM_DEFAULT, green}};
    for (const auto& t : table) {
        MemPs ps(80, 80);
        paint_hatched(ps, t.back_mix);
        // The square has 64 x 64 = 4096 pixels, of which 512 should be lines and 3584 gaps.
        int lines = ps.count(red, 8, 8, 72, 72), gaps = ps.count(t.gap, 8, 8, 72, 72);
        // One pixel in eight is a line pixel.
        EXPECT_EQ(lines, 64 * 64 / 8) << t.back_mix;
        // The two counts add up to the whole square only if no third colour, such as a blend,
        // appears in it.
        EXPECT_EQ(lines + gaps, 64 * 64) << t.back_mix;
        // Outside the region nothing changed.
        EXPECT_EQ(ps.count(green, 0, 0, 80, 80),
                  t.gap == green ? 80 * 80 - lines : 80 * 80 - 64 * 64);
        // The lines rise from lower left to upper right.
        for (LONG y = 8; y < 71; ++y)
            for (LONG x = 8; x < 71; ++x)
                if (ps.pixel(x, y) == red) {
                    // The loops stop at 70 so that the upper right neighbour, at most (71, 71), is
                    // still inside the square.
                    EXPECT_EQ(ps.pixel(x + 1, y + 1), red) << x << "," << y;
                }
    }
}

TEST(GpiPaintRegion, PatternStaysSharpAtPixelRatioTwo)
{
    // At ratio 2 the 80 x 80 units become 160 x 160 device pixels, while the drawing calls keep
    // using units.
    MemPs ps(80, 80, 2.0);
    paint_hatched(ps, BM_OVERPAINT);
    QImage image = gpi_surface_snapshot(ps.surface());
    ASSERT_EQ(image.width(), 160);
    ASSERT_EQ(image.height(), 160);
    // Every device pixel of the square is exactly line or gap colour (no blending), the line
    // pixels form 2 x 2 blocks, and one in eight of them is a line pixel.
    int line_pixels = 0;
    // Units 8 to 72 are device pixels 16 to 144. The square is centred, so flipping the rows gives
    // the same range.
    for (int y = 16; y < 144; ++y)
        for (int x = 16; x < 144; ++x) {
            QRgb c = image.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(c == red || c == blue) << x << "," << y << " " << std::hex << c;
            if (c == red) {
                ++line_pixels;
                // Clearing the lowest bit gives the corner of the 2 x 2 block: x = 37 belongs to
                // the block at 36. The loop then visits its four pixels.
                int bx = x & ~1, by = y & ~1;
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(image.pixel(bx + k % 2, by + k / 2) & 0xFFFFFF, red) << x << "," << y;
            }
        }
    EXPECT_EQ(line_pixels, 128 * 128 / 8);
    // A solid area covers twice the device pixels each way.
    RECTL box = {10, 10, 20, 15};
    // The box is 10 x 5 units, so 20 x 10 = 200 device pixels. The colour can be given as RGB
    // because paint_hatched left that mode on.
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &box, 0x123456));
    image = gpi_surface_snapshot(ps.surface());
    int n = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == 0x123456;
    EXPECT_EQ(n, 20 * 10);
}

TEST(GpiPtInRegion, SliceHitsMatchPaintedPixels)
{
    MemPs ps(200, 200);
    const POINTL c = {100, 100};
    // A quarter circle of radius 60, from the positive x axis up to the positive y axis.
    HRGN rgn = gpi_test_slice(ps.hps, c, 60, 0, 90);
    ASSERT_NE(rgn, 0u);
    // The points lie close to the edges on purpose: (155, 102) is just above the lower side and
    // (155, 98) just below it, while (142, 142) and (143, 143) are on either side of the arc.
    const struct {
        LONG x, y, expected;
    } table[] = {
        {130, 130, PRGN_INSIDE},  {101, 101, PRGN_INSIDE},    {155, 102, PRGN_INSIDE},
        {102, 155, PRGN_INSIDE},  {145, 145, PRGN_OUTSIDE},   {70, 130, PRGN_OUTSIDE},
        {70, 70, PRGN_OUTSIDE},   {130, 70, PRGN_OUTSIDE},    {155, 98, PRGN_OUTSIDE},
        {98, 155, PRGN_OUTSIDE},  {142, 142, PRGN_INSIDE},  // 59.4 from the centre
        {143, 143, PRGN_OUTSIDE},                           // 60.8
        {140, 143, PRGN_INSIDE},                            // 58.7
        {158, 118, PRGN_OUTSIDE},                           // 60.7
        {-5, -5, PRGN_OUTSIDE},   {5000, 5000, PRGN_OUTSIDE},
    };
    for (const auto& t : table) {
        POINTL p = {t.x, t.y};
        EXPECT_EQ(GpiPtInRegion(ps.hps, rgn, &p), t.expected) << t.x << "," << t.y;
    }
    // Every pixel the region paints is a hit, and no other.
    ASSERT_TRUE(GpiSetColor(ps.hps, CLR_RED));
    ASSERT_EQ(GpiPaintRegion(ps.hps, rgn), GPI_OK);
    int painted = 0;
    // The slice spans 100 to 160 both ways, so this window leaves about ten pixels around it to
    // catch paint or hits beyond the edge.
    for (LONG y = 90; y < 170; ++y)
        for (LONG x = 90; x < 170; ++x) {
            POINTL p = {x, y};
            bool hit = GpiPtInRegion(ps.hps, rgn, &p) == PRGN_INSIDE;
            painted += ps.pixel(x, y) == red;
            EXPECT_EQ(hit, ps.pixel(x, y) == red) << x << "," << y;
        }
    // A quarter of the circle's area is about 2827 pixels; the allowance of 60 is for pixels cut
    // by the edges.
    EXPECT_NEAR(painted, M_PI * 60 * 60 / 4, 60);
    GpiDestroyRegion(ps.hps, rgn);
}

TEST(GpiPathToRegion, FillRulesOfOverlappingFigures)
{
    // The overlap is enclosed twice. The alternate rule counts two crossings, an even number, as
    // outside; the winding rule sees two turns in the same direction, which is not zero, as
    // inside.
    const struct {
        LONG rule, overlap;
    } table[] = {{FPATH_ALTERNATE, PRGN_OUTSIDE}, {FPATH_WINDING, PRGN_INSIDE}};
    for (const auto& t : table) {
        MemPs ps(50, 50);
        POINTL a = {0, 0}, b = {20, 20}, c = {10, 10}, d = {30, 30};
        ASSERT_TRUE(GpiBeginPath(ps.hps, 1));
        GpiMove(ps.hps, &a);
        // Between GpiBeginPath and GpiEndPath a box adds its outline to the path instead of
        // drawing it.
        GpiBox(ps.hps, DRO_OUTLINE, &b, 0, 0);
        GpiMove(ps.hps, &c);
        GpiBox(ps.hps, DRO_OUTLINE, &d, 0, 0);
        ASSERT_TRUE(GpiEndPath(ps.hps));
        HRGN rgn = GpiPathToRegion(ps.hps, 1, t.rule);
        ASSERT_NE(rgn, 0u);
        // The boxes run from 0 to 20 and from 10 to 30, so they share 10 to 20 and (15, 15) is in
        // both.
        POINTL only_a = {5, 5}, both = {15, 15}, only_b = {25, 25}, none = {40, 5};
        EXPECT_EQ(GpiPtInRegion(ps.hps, rgn, &only_a), PRGN_INSIDE);
        EXPECT_EQ(GpiPtInRegion(ps.hps, rgn, &only_b), PRGN_INSIDE);
        EXPECT_EQ(GpiPtInRegion(ps.hps, rgn, &both), t.overlap);
        EXPECT_EQ(GpiPtInRegion(ps.hps, rgn, &none), PRGN_OUTSIDE);
        EXPECT_EQ(ps.count(0xFFFFFF, 0, 0, 50, 50), 50 * 50);  // a path draws nothing
        GpiDestroyRegion(ps.hps, rgn);
    }
}

static std::vector<ERRORID> hooked;
static void record_error(ERRORID e)
{
    hooked.push_back(e);
}

TEST(GpiPathToRegion, FailuresGiveNoRegionAndAnErrorId)
{
    MemPs ps(10, 10);
    gpi_set_error_hook(record_error);
    // The list is at file level and would keep entries from an earlier run of the test in the same
    // process.
    hooked.clear();
    gpi_clear_last_error();
    EXPECT_EQ(GpiPathToRegion(ps.hps, 1, FPATH_ALTERNATE), 0u);
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_PATH_UNKNOWN);
    ASSERT_TRUE(GpiBeginPath(ps.hps, 1));
    // The refused second begin leaves the first path open, which is why the next call reports an
    // incomplete path and not an unknown one.
    EXPECT_FALSE(GpiBeginPath(ps.hps, 1));
    EXPECT_EQ(GpiPathToRegion(ps.hps, 1, FPATH_ALTERNATE), 0u);
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_PATH_INCOMPLETE);
    ASSERT_TRUE(GpiEndPath(ps.hps));
    // A wrong path id and a wrong fill rule are both refused without using up the path: the
    // correct call after them still succeeds.
    EXPECT_EQ(GpiPathToRegion(ps.hps, 2, FPATH_ALTERNATE), 0u);
    EXPECT_EQ(GpiPathToRegion(ps.hps, 1, 77), 0u);
    HRGN rgn = GpiPathToRegion(ps.hps, 1, FPATH_ALTERNATE);
    EXPECT_NE(rgn, 0u);  // an empty path still makes a (null) region
    // The path is used up.
    EXPECT_EQ(GpiPathToRegion(ps.hps, 1, FPATH_ALTERNATE), 0u);
    EXPECT_EQ(GpiPathToRegion(0x7777, 1, FPATH_ALTERNATE), 0u);
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_INV_HPS);
    // The hook is removed before the failures further down, so that they do not join the list
    // compared here.
    gpi_set_error_hook(nullptr);
    // One entry for each of the seven failed calls, in call order; the calls that succeeded must
    // add nothing.
    const std::vector<ERRORID> expected = {
        PMERR_PATH_UNKNOWN, PMERR_ALREADY_IN_PATH,       PMERR_PATH_INCOMPLETE,
        PMERR_INV_PATH_ID,  PMERR_INV_FILL_PATH_OPTIONS, PMERR_PATH_UNKNOWN,
        PMERR_INV_HPS,
    };
    EXPECT_EQ(hooked, expected);
    // A destroyed region is unknown to every call.
    POINTL p = {1, 1};
    ASSERT_TRUE(GpiDestroyRegion(ps.hps, rgn));
    EXPECT_FALSE(GpiDestroyRegion(ps.hps, rgn));
    EXPECT_EQ(GpiPtInRegion(ps.hps, rgn, &p), PRGN_ERROR);
    EXPECT_EQ(GpiPaintRegion(ps.hps, rgn), GPI_ERROR);
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_INV_HRGN);
}

TEST(GpiPtInRegion, ZeroSweepSliceIsARegionThatHoldsNothing)
{
    MemPs ps(100, 100);
    // Start 90 and sweep 0 give a line out to the arc and back, which encloses no area but still
    // has to make a valid region.
    HRGN rgn = gpi_test_slice(ps.hps, {50, 50}, 40, 90, 0);
    ASSERT_NE(rgn, 0u);
    int hits = 0;
    for (LONG y = 0; y < 100; ++y)
        for (LONG x = 0; x < 100; ++x) {
            POINTL p = {x, y};
            hits += GpiPtInRegion(ps.hps, rgn, &p) == PRGN_INSIDE;
        }
    EXPECT_EQ(hits, 0);
    // Painting such a region succeeds and does nothing: all 10000 pixels stay white.
    ASSERT_EQ(GpiPaintRegion(ps.hps, rgn), GPI_OK);
    EXPECT_EQ(ps.count(0xFFFFFF, 0, 0, 100, 100), 100 * 100);
    GpiDestroyRegion(ps.hps, rgn);
}

TEST(GpiPtInRegion, RegionsMadeOnOneThreadAreTestedOnAnother)
{
    // Needed here because the threads call gpi_create_memory_ps directly, and a Qt application
    // should be created on the main thread.
    gpi_test_app();
    std::vector<HRGN> regions(8);
    // The drawing thread makes eight slices of 45 degrees on its own surface.
    std::thread drawer([&] {
        HPS hps = gpi_create_memory_ps(300, 300);
        for (int k = 0; k < 8; ++k)
            regions[k] = gpi_test_slice(hps, {150, 150}, 100, 45 * k, 45);
        // The space goes away before its regions are tested, so they must not depend on it.
        gpi_destroy_ps(hps);
    });
    // Joining before the next thread starts makes the handles written to regions visible to it
    // without a lock.
    drawer.join();
    // The window thread tests them on a presentation space of another, smaller surface.
    std::thread window([&] {
        HPS hps = gpi_create_memory_ps(20, 20);
        for (int k = 0; k < 8; ++k) {
            ASSERT_NE(regions[k], 0u);
            // The middle of slice k at half the radius, well away from its edges. For k = 0 the
            // angle is 22.5 degrees and the point is (196, 169), far outside the 20 x 20 surface,
            // so the hit test must not be limited by the surface.
            double a = (45 * k + 22.5) * M_PI / 180;
            POINTL p = {150 + (LONG)std::lround(50 * std::cos(a)),
                        150 + (LONG)std::lround(50 * std::sin(a))};
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(GpiPtInRegion(hps, regions[j], &p), j == k ? PRGN_INSIDE : PRGN_OUTSIDE)
                    << k << " in " << j;
        }
        gpi_destroy_ps(hps);
    });
    window.join();
    // And a third thread releases them.
    std::thread([&] {
        // Destroying a region must work with no presentation space at all.
        for (HRGN r : regions)
            EXPECT_TRUE(GpiDestroyRegion(0, r));
    }).join();
}

TEST(GpiPtInRegion, RebuildingRegionsWhileAnotherThreadTestsThemIsSafe)
{
    gpi_test_app();
    const int slot_count = 16;
    std::atomic<HRGN> regions[slot_count];
    // Zero marks a slot with no region yet; the drawer uses it to know that there is nothing old
    // to destroy.
    for (auto& r : regions)
        r.store(0);
    std::atomic<bool> done{false};
    std::atomic<int> inside{0}, errors{0}, tested{0};
    std::thread drawer([&] {
        HPS hps = gpi_create_memory_ps(200, 200);
        // Rebuilds until the tester has had its turns too, however the threads are scheduled.
        for (int round = 0; round < 150 || tested.load() < 2000; ++round)
            for (int k = 0; k < slot_count; ++k) {
                HRGN fresh = gpi_test_slice(hps, {100, 100}, 80, 0, 360);
                // The new region is in place before the old one is destroyed, so a slot never goes
                // back to zero. The tester may still hold the old handle, and that is the race
                // under test.
                HRGN old = regions[k].exchange(fresh);
                if (old) GpiDestroyRegion(hps, old);
            }
        done.store(true);
        gpi_destroy_ps(hps);
    });
    std::thread tester([&] {
        HPS hps = gpi_create_memory_ps(10, 10);
        POINTL p = {100, 100};
        while (!done.load())
            for (auto& slot : regions) {
                // May meet a handle just destroyed, or zero before the drawer's first round; both
                // have to come back as PRGN_ERROR.
                LONG r = GpiPtInRegion(hps, slot.load(), &p);
                // The drawer also waits for this count to reach 2000, so the tester is sure to run
                // while regions are being replaced.
                ++tested;
                if (r == PRGN_INSIDE)
                    ++inside;
                else if (r == PRGN_ERROR)
                    ++errors;  // destroyed between load and test: reported, not a crash
                else
                    ADD_FAILURE() << "a full circle must hold its centre";
            }
        gpi_destroy_ps(hps);
    });
    drawer.join();
    tester.join();
    // The number of errors is not checked, since it depends on how the threads happen to
    // interleave.
    EXPECT_GT(inside.load(), 0);
    // The drawer filled every slot and has been joined, so each one holds exactly one live region
    // and every destroy must succeed.
    for (auto& r : regions)
        EXPECT_TRUE(GpiDestroyRegion(0, r.load()));
}
