// Drawing surfaces behind presentation spaces: for the window system, tests and benchmarks.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/gpi.h"

// The drawing target of one window. Presentation spaces hold it by shared ownership and draw
// into its current image under its lock, one primitive at a time. Take `lock` before reading
// or replacing `image`, `width`, `height`, `font` or `on_drawn`.
struct GpiSurface {
    std::mutex lock;
    QImage image;    // device pixels, devicePixelRatio set; Format_RGB32
    LONG width = 0;  // logical size in PM pixels
    LONG height = 0;
    QFont font;  // the font every presentation space of the surface draws and measures with
    std::atomic<bool> alive{true};  // false once the window is destroyed: nothing more is drawn
    // Called on the drawing thread after a primitive drew, without the lock held, with the
    // touched rectangle in logical Qt coordinates (origin top left). The window schedules its
    // screen update from here.
    std::function<void(const QRect&)> on_drawn;
    QImage coverage;  // scratch of smooth pattern fills, as big as image; clear between them
};

// A surface of cx by cy PM pixels at the pixel ratio dpr, filled with fill.
std::shared_ptr<GpiSurface> gpi_surface_create(LONG cx, LONG cy, qreal dpr = 1.0,
                                               QColor fill = Qt::white);
// Replaces the image by one of the new size; the old picture stays anchored at the lower left
// (PM's origin) and new parts are filled with fill. Presentation spaces stay valid.
void gpi_surface_resize(GpiSurface& s, LONG cx, LONG cy, qreal dpr, QColor fill = Qt::white);
// Sets the surface's font from a PM font name ("10.Helv"); FALSE (font unchanged) when the
// name has no size.
BOOL gpi_surface_set_font(GpiSurface& s, const char* pm_font_name);
void gpi_surface_set_font(GpiSurface& s, const QFont& font);
// Sets the callback under the lock (see GpiSurface::on_drawn).
void gpi_surface_set_drawn_callback(GpiSurface& s, std::function<void(const QRect&)> cb);
// The window is gone: later primitives on its presentation spaces draw nothing.
void gpi_surface_mark_dead(GpiSurface& s);
// A copy of the current image, taken under the lock.
QImage gpi_surface_snapshot(GpiSurface& s);
// The colour (0x00RRGGBB) of PM pixel (x, y), read from the device pixel at its centre;
// 0xFFFFFFFF outside the surface.
ULONG gpi_surface_pixel(GpiSurface& s, LONG x, LONG y);
BOOL gpi_surface_save_png(GpiSurface& s, const char* path);

// Maps a PM font name "size.face" to a Qt font of that point size. System VIO and Courier
// become the desktop's monospace font; Helv, WarpSans and System Proportional its sans font;
// Tms Rmn serif; other faces are left to fontconfig. A name without a size gives the default
// font at 10 points.
QFont gpi_font_from_name(const char* pm_font_name);

// Presentation spaces over a surface. A presentation space may be created on any thread and
// used for life; destroying it never touches the surface.
HPS gpi_create_ps(std::shared_ptr<GpiSurface> surface);
void gpi_destroy_ps(HPS hps);
std::shared_ptr<GpiSurface> gpi_ps_surface(HPS hps);
// A presentation space over a surface of its own (tests and benchmarks); gpi_destroy_ps
// releases both.
HPS gpi_create_memory_ps(LONG cx, LONG cy, qreal dpr = 1.0);

// Fills a rectangle (right and top edges excluded) overpainting in a colour of the
// presentation space's mode: an index in index mode, 0x00RRGGBB in RGB mode. For WinFillRect.
BOOL gpi_fill_rect(HPS hps, const RECTL* prcl, LONG colour);

// The error id of the calling thread's last failed Gpi call (0 when none since the last
// clear). The window system reports it through WinGetLastError.
ERRORID gpi_last_error(void);
void gpi_clear_last_error(void);
// Called on the failing thread with the error id each time a Gpi call fails, so the window
// system can keep one last-error slot for Win and Gpi calls together.
void gpi_set_error_hook(void (*hook)(ERRORID error));
