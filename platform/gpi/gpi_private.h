// Shared inside gpi: presentation space state, locking, coordinate mapping, colours.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"

// The state of one presentation space. Guarded by `lock`; the surface has its own lock,
// always taken after this one.
struct GpiPs {
    std::mutex lock;
    std::shared_ptr<GpiSurface> surface;
    bool rgb_mode = false;
    LONG table[16];  // index table (0x00RRGGBB per index)
    LONG color = CLR_DEFAULT;
    LONG back_color = CLR_DEFAULT;
    LONG mix = FM_DEFAULT;
    LONG back_mix = BM_DEFAULT;
    LONG line_type = LINETYPE_DEFAULT;
    bool smooth = false;   // edges of areas and lines antialiased (GpiSetSmoothing)
    bool clipped = false;  // only `clip` is painted (GpiIntersectClipRectangle)
    RECTL clip = {0, 0, 0, 0};
    LONG pattern = PATSYM_DEFAULT;
    POINTL pos = {0, 0};
    enum { PATH_NONE, PATH_OPEN, PATH_ENDED } path_state = PATH_NONE;
    QPainterPath path;         // PM coordinates; point (x, y) is the centre of pixel (x, y)
    bool figure_open = false;  // the path has a figure the next segment continues
};

// Records the failure of a Gpi call on the calling thread; always returns 0 so callers can
// write `return gpi_fail(...)`.
int gpi_fail(ERRORID error);

// A locked presentation space, found by handle (PMERR_INV_HPS when unknown).
class GpiPsRef {
  public:
    explicit GpiPsRef(HPS hps);
    explicit operator bool() const { return ps_ != nullptr; }
    GpiPs* operator->() const { return ps_.get(); }
    GpiPs& operator*() const { return *ps_; }

  private:
    std::shared_ptr<GpiPs> ps_;
    std::unique_lock<std::mutex> lock_;
};

// The screen update owed after a primitive drew. Declared before the GpiPsRef of a call, it
// runs the surface's callback once every lock is released.
struct GpiDamage {
    std::function<void(const QRect&)> notify;
    QRect rect;
    GpiDamage() = default;
    GpiDamage(const GpiDamage&) = delete;
    GpiDamage& operator=(const GpiDamage&) = delete;
    ~GpiDamage()
    {
        if (notify && !rect.isEmpty()) notify(rect);
    }
};

// How a primitive paints. `flipped` gives the painter PM coordinates (y up, point (x, y) at
// the centre of pixel (x, y)); otherwise the painter has Qt's logical coordinates and the
// primitive maps with `height`. The function returns the touched rectangle in logical Qt
// coordinates.
using GpiPaintFn = std::function<QRect(QPainter& p, LONG height)>;
// Runs one primitive on the surface's current image under its lock. Does nothing (FALSE,
// with an error id) when the calling thread was told to stop or the surface is dead.
BOOL gpi_paint(GpiPs& ps, GpiDamage& damage, bool flipped, const GpiPaintFn& fn);

// The transform from PM coordinates to logical Qt coordinates for a surface `height` high.
QTransform gpi_pm_transform(LONG height);
// A PM rectangle of logical Qt coordinates, pixel-exact: pixel (x, y) becomes the unit
// square at (x, height - 1 - y).
QRect gpi_qt_rect(LONG height, LONG x0, LONG y0, LONG x1, LONG y1);

// Colours (color.cpp).
void gpi_default_table(LONG table[16]);
// The RGB value of a colour of the PS's mode; `background` picks what CLR_DEFAULT means.
// FALSE for a value the mode does not know.
bool gpi_resolve_color(const GpiPs& ps, LONG colour, bool background, QRgb* rgb);
bool gpi_valid_color(const GpiPs& ps, LONG colour);
QColor gpi_fore(const GpiPs& ps);
QColor gpi_back(const GpiPs& ps);
// Sets the painter's composition for the PS's foreground mix; FALSE when the mix leaves the
// destination alone.
bool gpi_apply_mix(const GpiPs& ps, QPainter& p);

// Area brush for the PS's pattern, colour and background mix, aligned to device pixels for a
// painter in PM coordinates at the pixel ratio dpr. Qt::NoBrush when nothing is painted.
QBrush gpi_area_brush(const GpiPs& ps, qreal dpr);
bool gpi_valid_pattern(LONG pattern);
// Fills a PM-space area in the PS's pattern with smooth edges, pixel for pixel as the painter
// p (on the surface's image, in PM coordinates) would fill it with gpi_area_brush, but on the
// calling thread: the raster engine hands a patterned fill's spans to a pool of threads in
// pieces and waits for each, which costs more than the fill itself. FALSE (nothing painted)
// where it does not apply: solid or empty patterns, edges not smooth, other mixes, pixel
// ratios other than 1 to 4.
bool gpi_fill_pattern_smooth(const GpiPs& ps, QPainter& p, const QPainterPath& area);

// Text (text.cpp): UTF-8 decoded with invalid bytes replaced; `starts[i]` is the UTF-16
// index of the character byte i belongs to, `starts[len]` the text's UTF-16 length.
QString gpi_decode_utf8(const char* text, LONG len, std::vector<int>* starts);
