// Surfaces: stop and death, resizing under drawing, notices, pixel ratio, fonts, PNG.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "tests/platform/gpi/gpi_test.h"
#include "tests/support/env.h"

// Drives the Gpi drawing calls against memory surfaces and checks the resulting pixels, return
// values and error codes. A helper draws one of each primitive and counts the successes, so the
// stop and death tests can expect six before or without the event and zero after it. Two tests add
// a second thread: one holds it back with atomic flags until it has been marked as stopped, the
// other lets it draw while the main thread resizes the same surface. PM coordinates count y
// upwards from the bottom and QImage rows count down from the top, so several expected values are
// flipped by the surface height.
static const ULONG white = 0xFFFFFF, red = 0xFF0000;

// Every kind of primitive once, in red, on the PS; returns how many reported success.
static int draw_everything(HPS hps)
{
    // The setup calls are not counted; six drawing calls are, so 6 means full success and 0 means
    // that each of them was refused.
    int ok = 0;
    GpiSetColor(hps, CLR_RED);
    GpiSetBackMix(hps, BM_OVERPAINT);
    RECTL r = {0, 0, 10, 10};
    ok += gpi_fill_rect(hps, &r, CLR_RED) != 0;
    POINTL a = {12, 2}, b = {30, 2}, c = {40, 40};
    // The current position links the next calls: the line runs from (12,2) to (30,2) and leaves
    // the position there, which makes it the first corner of the box ending at (40,40).
    GpiMove(hps, &a);
    ok += GpiLine(hps, &b) == GPI_OK;
    ok += GpiBox(hps, DRO_FILL, &c, 0, 0) == GPI_OK;
    ok += GpiPartialArc(hps, &c, MAKEFIXED(10, 0), 0, MAKEFIXED(90, 0)) == GPI_OK;
    HRGN rgn = gpi_test_slice(hps, {60, 60}, 10, 0, 360);
    ok += GpiPaintRegion(hps, rgn) == GPI_OK;
    GpiDestroyRegion(hps, rgn);
    POINTL t = {45, 5};
    ok += GpiCharStringAt(hps, &t, 3, "abc") == GPI_OK;
    return ok;
}

// Shared by the test and its thread. The plain fields need no lock because hps is set before the
// thread starts, and ok and error are written before done is stored and read after done is seen.
struct StopRun {
    HPS hps;
    std::atomic<bool> go{false}, done{false};
    // Starts at -1 so that a drawer that never ran cannot pass for one whose six calls all failed.
    int ok = -1;
    ERRORID error = 0;
};

static void stopped_drawer(void* arg)
{
    auto* run = static_cast<StopRun*>(arg);
    // Holds the drawing back until the test has issued the kill; without this wait the primitives
    // could land before the stop.
    while (!run->go.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run->ok = draw_everything(run->hps);
    // The error is taken on the drawing thread straight after its last call, then carried back in
    // the struct for the test to compare.
    run->error = gpi_last_error();
    run->done.store(true);
}

TEST(GpiSurface, AStoppedThreadDrawsNothing)
{
    MemPs ps(80, 80);
    StopRun run;
    run.hps = ps.hps;
    int tid = _beginthread(stopped_drawer, nullptr, 0, &run);
    ASSERT_GT(tid, 0);
    // The kill marks the thread but is not expected to end it: the thread must still run on to
    // store done, or the loop below would wait forever.
    ASSERT_EQ(DosKillThread((TID)tid), (APIRET)NO_ERROR);
    run.go.store(true);
    while (!run.done.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(run.ok, 0);
    EXPECT_EQ(run.error, (ERRORID)PMERR_THREAD_STOPPED);
    EXPECT_EQ(ps.count(white, 0, 0, 80, 80), 80 * 80);
    // The same calls from a thread that was not stopped do draw.
    EXPECT_EQ(draw_everything(ps.hps), 6);
    // The filled rectangle alone gives 10 x 10 = 100 red pixels, so more than 100 proves that
    // another primitive left its mark too.
    EXPECT_GT(ps.count(red, 0, 0, 80, 80), 100);
}

TEST(GpiSurface, ADeadSurfaceDrawsNothingAndNotifiesNoOne)
{
    MemPs ps(80, 80);
    int notices = 0;
    QRect last;
    gpi_surface_set_drawn_callback(ps.surface(), [&](const QRect& r) {
        ++notices;
        last = r;
    });
    RECTL r = {10, 20, 30, 25};  // Qt rows 80-25 = 55 to 59
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &r, CLR_BLUE));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(last.contains(QRect(10, 55, 20, 5)))
        << last.x() << "," << last.y() << " " << last.width() << "x" << last.height();
    // The notified area may be larger than the 20 x 5 rectangle, but at 450 pixels at most it
    // cannot be the whole 80 x 80 surface.
    EXPECT_LE(last.width() * last.height(), 30 * 15);
    EXPECT_EQ(draw_everything(ps.hps), 6);
    // One notice came from the blue rectangle and six from the primitives, 1 + 6 = 7, so setting
    // colours, moving and building a region add none.
    EXPECT_EQ(notices, 7);

    // The snapshot is taken before the surface dies and compared afterwards, which also requires
    // that a dead surface can still be read.
    QImage before = gpi_surface_snapshot(ps.surface());
    gpi_surface_mark_dead(ps.surface());
    EXPECT_EQ(draw_everything(ps.hps), 0);
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_SURFACE_DESTROYED);
    EXPECT_EQ(notices, 7);
    EXPECT_EQ(gpi_surface_snapshot(ps.surface()), before);
}

TEST(GpiSurface, DrawingWhileAnotherThreadResizes)
{
    gpi_test_app();
    auto surface = gpi_surface_create(100, 100);
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::thread drawer([&] {
        // The progress thread's way: one PS held for the whole life.
        HPS hps = gpi_create_ps(surface);
        // Switches the PS to direct RGB values, so that 0x0000FF below means blue and is not
        // looked up as a colour index.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetBackMix(hps, BM_OVERPAINT);
        GpiSetPattern(hps, PATSYM_DIAG1);
        for (int i = 0; !stop.load(); ++i) {
            // The width cycles from 1 to 150, often beyond the current surface, so clipping is
            // exercised. It is at least 1, so each pass paints pixel (0,0), which the final check
            // relies on.
            RECTL bar = {0, 0, 1 + i % 150, 8};
            gpi_fill_rect(hps, &bar, 0x0000FF);
            HRGN rgn = gpi_test_slice(hps, {50, 50}, 40, i % 360, 45);
            GpiSetColor(hps, 0x00FF00);
            GpiPaintRegion(hps, rgn);
            GpiDestroyRegion(hps, rgn);
            POINTL at = {5, 90};
            GpiCharStringAt(hps, &at, 5, "Datei");
            ++drawn;
        }
        gpi_destroy_ps(hps);
    });
    // Resize 300 times, making sure the drawer gets through primitives in between.
    for (int i = 0; i < 300; ++i) {
        // On every tenth pass, waits until the drawer's counter moves; otherwise the 300 resizes
        // could finish before the other thread had drawn much.
        if (i % 10 == 0) {
            int now = drawn.load();
            while (drawn.load() == now)
                std::this_thread::yield();
        }
        // Gives widths from 20 to 199 and heights from 1 to 160 in a scattered but repeatable
        // order. The last pass, i = 299, leaves 103 x 8 at ratio 1.
        LONG cx = 20 + (i * 37) % 180, cy = 1 + (i * 53) % 160;
        gpi_surface_resize(*surface, cx, cy, i % 3 == 0 ? 2.0 : 1.0);
        if (i % 50 == 0) gpi_surface_resize(*surface, 0, 0, 1.0);  // minimised
    }
    // Let the drawer see the last size.
    int seen = drawn.load();
    // Growing from 103 x 8 to 150 x 120 makes everything from row 8 upwards new white area, so the
    // white pixels checked at the end come from this fill.
    gpi_surface_resize(*surface, 150, 120, 2.0, Qt::white);
    // A pass already under way when the counter was read may have painted its bar before the
    // resize, so one further count would not show that the new size was used.
    while (drawn.load() < seen + 3)
        std::this_thread::yield();
    stop.store(true);
    drawer.join();

    // The image matches the size the surface reports, and drawing lands where PM puts it.
    QImage image = gpi_surface_snapshot(*surface);
    // Image sizes are in device pixels, 150 x 2 = 300 and 120 x 2 = 240, while the surface keeps
    // its own size in PM units.
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 240);
    EXPECT_EQ(surface->width, 150);
    EXPECT_EQ(surface->height, 120);
    EXPECT_EQ(gpi_surface_pixel(*surface, 0, 0), 0x0000FFu);  // the bar along the bottom
    EXPECT_EQ(gpi_surface_pixel(*surface, 0, 8), white);
    EXPECT_EQ(gpi_surface_pixel(*surface, 149, 119), white);
}

TEST(GpiSurface, ResizeKeepsThePictureAtTheLowerLeft)
{
    MemPs ps(40, 30);
    RECTL corner = {0, 0, 5, 5};
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &corner, CLR_RED));
    gpi_surface_resize(ps.surface(), 60, 50, 1.0, QColor(0, 0, 255));
    EXPECT_EQ(ps.pixel(0, 0), red);
    EXPECT_EQ(ps.pixel(4, 4), red);
    // White rather than blue: this pixel belonged to the old 40 x 30 picture, and the fill colour
    // applies just to the added area.
    EXPECT_EQ(ps.pixel(5, 5), white);
    EXPECT_EQ(ps.pixel(50, 40), 0x0000FFu);  // new area
    // The PS drawn through before the resize still works, with the new height.
    RECTL top = {0, 49, 60, 50};
    // Row 49 is the top row at the new height, Qt row 50 - 1 - 49 = 0. With the old height of 30
    // it would fall outside the image.
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &top, CLR_GREEN));
    EXPECT_EQ(ps.pixel(30, 49), 0x00FF00u);
    EXPECT_EQ(gpi_surface_snapshot(ps.surface()).pixel(30, 0) & 0xFFFFFF, 0x00FF00u);
    // Reading outside yields a value with the top byte set, which cannot be confused with white,
    // 0xFFFFFF.
    EXPECT_EQ(gpi_surface_pixel(ps.surface(), 60, 0), 0xFFFFFFFFu);  // outside
}

TEST(GpiSurface, PixelRatioTwoDrawsAtFullResolution)
{
    MemPs ps(50, 40, 2.0);
    QImage image = gpi_surface_snapshot(ps.surface());
    ASSERT_EQ(image.width(), 100);
    ASSERT_EQ(image.height(), 80);
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    POINTL a = {5, 5}, b = {14, 5};
    ASSERT_TRUE(GpiSetColor(ps.hps, CLR_RED));
    GpiMove(ps.hps, &a);
    ASSERT_EQ(GpiLine(ps.hps, &b), GPI_OK);
    image = gpi_surface_snapshot(ps.surface());
    // A one-pixel line of ten pixels is two device rows of twenty device pixels.
    int n = 0, rows_lo = 1 << 30, rows_hi = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == red) {
                ++n;
                rows_lo = std::min(rows_lo, y), rows_hi = std::max(rows_hi, y);
            }
    // Both end points are drawn, so x = 5 to 14 is ten pixels, and at ratio 2 that makes 20 x 2 =
    // 40 device pixels.
    EXPECT_EQ(n, 40);
    EXPECT_EQ(rows_hi - rows_lo, 1);
    // PM row 5 has six rows from the bottom edge up to its top, so its first device row is 80 - 12
    // = 68.
    EXPECT_EQ(rows_lo, 80 - 2 * 6);
    EXPECT_EQ(ps.pixel(5, 5), red);
    EXPECT_EQ(ps.pixel(5, 6), white);
    // Text at ratio 2 is drawn with twice the device pixels each way, not scaled up.
    MemPs one(50, 40, 1.0), two(50, 40, 2.0);
    gpi_surface_set_font(one.surface(), "12.Helv");
    gpi_surface_set_font(two.surface(), "12.Helv");
    POINTL at = {5, 15};
    GpiCharStringAt(one.hps, &at, 1, "H");
    GpiCharStringAt(two.hps, &at, 1, "H");
    // Measures the bounding box of the dark pixels in device pixels. The threshold of 128 leaves
    // out the lighter edge pixels of smoothed glyphs.
    auto ink = [](const QImage& img, int* w, int* h) {
        int l = 1 << 30, r = -1, t = 1 << 30, b = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                int g = qGray(img.pixel(x, y));
                if (g < 128)
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            }
        *w = r - l + 1, *h = b - t + 1;
    };
    int w1, h1, w2, h2;
    ink(gpi_surface_snapshot(one.surface()), &w1, &h1);
    ink(gpi_surface_snapshot(two.surface()), &w2, &h2);
    // Also catches a blank image: with no dark pixel the box keeps its start values and the height
    // comes out hugely negative.
    EXPECT_GT(h1, 6);
    // The slack of 3 allows for rounding of glyph outlines; an H 8 pixels wide at ratio 1 may
    // measure 13 to 19 at ratio 2.
    EXPECT_NEAR(w2, 2 * w1, 3);
    EXPECT_NEAR(h2, 2 * h1, 3);
}

TEST(GpiFontFromName, MapsPmFacesToDesktopFonts)
{
    gpi_test_app();
    const struct {
        const char* name;
        int points;
        bool fixed, bold, italic;
    } table[] = {
        {"10.Helv", 10, false, false, false},
        {"12.System VIO", 12, true, false, false},
        {"8.Courier", 8, true, false, false},
        {"9.WarpSans.Bold", 9, false, true, false},
        {"11.System Proportional", 11, false, false, false},
        {"14.Tms Rmn.Italic", 14, false, false, true},
        {"10.DejaVu Sans Mono", 10, true, false, false},
        {"Helv", 10, false, false, false},
    };
    for (const auto& t : table) {
        QFont f = gpi_font_from_name(t.name);
        QFontMetrics fm(f);
        EXPECT_EQ(f.pointSize(), t.points) << t.name;
        // A font counts as fixed pitch when four narrow letters are exactly as wide as four broad
        // ones, which tests the font really resolved rather than the name asked for.
        EXPECT_EQ(fm.horizontalAdvance("iiii") == fm.horizontalAdvance("MMMM"), t.fixed)
            << t.name << " " << QFontInfo(f).family().toStdString();
        EXPECT_EQ(f.bold(), t.bold) << t.name;
        EXPECT_EQ(f.italic(), t.italic) << t.name;
    }
    // Serif and sans faces resolve to different families.
    EXPECT_NE(QFontInfo(gpi_font_from_name("10.Tms Rmn")).family(),
              QFontInfo(gpi_font_from_name("10.Helv")).family());
    auto s = gpi_surface_create(10, 10);
    // Stricter than gpi_font_from_name, which gives the same name a default of 10 points: setting
    // a surface font needs the size in the name.
    EXPECT_FALSE(gpi_surface_set_font(*s, "Helv"));
    EXPECT_FALSE(gpi_surface_set_font(*s, nullptr));
    EXPECT_TRUE(gpi_surface_set_font(*s, "18.Courier"));
    EXPECT_EQ(s->font.pointSize(), 18);
}

TEST(GpiSurface, SavesAsPngAndRejectsUnknownHandles)
{
    MemPs ps(16, 8);
    RECTL r = {0, 0, 4, 4};
    gpi_fill_rect(ps.hps, &r, CLR_DARKGREEN);
    std::string file = karu3_test_home() + "/out.png";
    ASSERT_TRUE(gpi_surface_save_png(ps.surface(), file.c_str()));
    QImage back(QString::fromStdString(file));
    ASSERT_EQ(back.size(), QSize(16, 8));
    // Qt row 7 is PM row 0, inside the green square; Qt row 0 is PM row 7, above its four rows,
    // and so still white.
    EXPECT_EQ(back.pixel(0, 7) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, white);
    EXPECT_FALSE(gpi_surface_save_png(ps.surface(), "/nonexistent-dir/x.png"));

    // Destroying the PS at once leaves a stale handle, which the calls below must refuse by return
    // value instead of touching the freed PS.
    HPS gone = gpi_create_memory_ps(4, 4);
    gpi_destroy_ps(gone);
    EXPECT_FALSE(GpiSetColor(gone, CLR_RED));
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_INV_HPS);
    EXPECT_FALSE(gpi_fill_rect(gone, &r, CLR_RED));
    EXPECT_EQ(gpi_ps_surface(gone), nullptr);
    gpi_destroy_ps(gone);  // twice is harmless
}
