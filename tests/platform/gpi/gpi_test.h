// Shared helpers of the graphics tests: the Qt application, memory surfaces, pixel counts.
#pragma once

#include <QGuiApplication>

#include <functional>

#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"

// Fonts need a QGuiApplication; one per test process, created on first use.
inline void gpi_test_app()
{
    static int argc = 1;
    static char name[] = "gpi_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = qGuiApp ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

// A memory presentation space, released at the end of the scope.
struct MemPs {
    HPS hps;
    MemPs(LONG cx, LONG cy, qreal dpr = 1.0)
        : hps((gpi_test_app(), gpi_create_memory_ps(cx, cy, dpr)))
    {
    }
    ~MemPs() { gpi_destroy_ps(hps); }
    GpiSurface& surface() const { return *gpi_ps_surface(hps); }
    ULONG pixel(LONG x, LONG y) const { return gpi_surface_pixel(surface(), x, y); }
    // Pixels of colour rgb among those of the rectangle [x0, x1) x [y0, y1) for which keep is
    // true (every pixel when keep is empty).
    int count(ULONG rgb, LONG x0, LONG y0, LONG x1, LONG y1,
              const std::function<bool(LONG, LONG)>& keep = {}) const
    {
        int n = 0;
        for (LONG y = y0; y < y1; ++y)
            for (LONG x = x0; x < x1; ++x)
                if ((!keep || keep(x, y)) && pixel(x, y) == rgb) ++n;
        return n;
    }
    // Fills the whole surface; leaves the PS in RGB mode.
    void fill(ULONG rgb) const
    {
        GpiSurface& s = surface();
        RECTL all = {0, 0, s.width, s.height};
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        gpi_fill_rect(hps, &all, (LONG)rgb);
    }
};

// A pie slice region as the chart makes it: current position at the centre, then the arc.
inline HRGN gpi_test_slice(HPS hps, POINTL centre, LONG radius, LONG start, LONG sweep)
{
    GpiSetCurrentPosition(hps, &centre);
    GpiBeginPath(hps, 1);
    GpiPartialArc(hps, &centre, MAKEFIXED(radius, 0), MAKEFIXED(start, 0), MAKEFIXED(sweep, 0));
    GpiEndPath(hps);
    return GpiPathToRegion(hps, 1, FPATH_ALTERNATE);
}
