// Surfaces: the backing image of a window, its size, font and pixel read-back; font names.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gpi/gpi_private.h"

// Text on the surface is laid out at the screen's logical resolution, as the widgets are.
static int logical_dpi()
{
    // Without an application object or a primary screen the answer is 96, so a surface can be made
    // before the GUI is up.
    if (qGuiApp)
        if (QScreen* screen = QGuiApplication::primaryScreen())
            return (int)std::lround(screen->logicalDotsPerInchY());
    return 96;
}

// The size is in logical units; an empty size or a failed allocation gives a null image, which
// callers must test for.
static QImage make_image(LONG cx, LONG cy, qreal dpr, QColor fill)
{
    if (cx <= 0 || cy <= 0) return QImage();
    // Rounding up keeps a partly covered last column or row: 101 units at a ratio of 1.5 need
    // 151.5, so 152 pixels.
    QImage image((int)std::ceil(cx * dpr), (int)std::ceil(cy * dpr), QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(dpr);
    // An inch is 0.0254 m, so 96 dpi becomes 3779.5, rounded to 3780, the value text_env uses when
    // there is no image.
    int dpm = (int)std::lround(logical_dpi() / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(fill);
    return image;
}

std::shared_ptr<GpiSurface> gpi_surface_create(LONG cx, LONG cy, qreal dpr, QColor fill)
{
    auto s = std::make_shared<GpiSurface>();
    if (dpr <= 0) dpr = 1.0;
    s->width = std::max<LONG>(cx, 0);
    s->height = std::max<LONG>(cy, 0);
    s->image = make_image(s->width, s->height, dpr, fill);
    s->font = gpi_font_from_name("10.System Proportional");
    return s;
}

void gpi_surface_resize(GpiSurface& s, LONG cx, LONG cy, qreal dpr, QColor fill)
{
    if (dpr <= 0) dpr = 1.0;
    cx = std::max<LONG>(cx, 0);
    cy = std::max<LONG>(cy, 0);
    // Allocated and filled before the lock is taken, so drawing threads wait only for the copy and
    // the swap.
    QImage image = make_image(cx, cy, dpr, fill);
    std::lock_guard<std::mutex> guard(s.lock);
    if (!image.isNull() && !s.image.isNull()) {
        // PM's origin is the lower left: the picture keeps its place relative to it.
        QPainter p(&image);
        // Growing from 100 to 150 draws the old picture at y = 50; shrinking to 80 draws it at
        // -20, cutting off the top 20 rows.
        p.drawImage(QPointF(0, cy - s.height), s.image);
    }
    // The painter's scope has ended by now; it must not be alive when its image is moved away.
    s.image = std::move(image);
    s.width = cx;
    s.height = cy;
}

// Stricter than gpi_font_from_name, which accepts a name without a size and takes 10 points.
BOOL gpi_surface_set_font(GpiSurface& s, const char* pm_font_name)
{
    if (!pm_font_name || !std::isdigit((unsigned char)pm_font_name[0])) return FALSE;
    // The overload takes the lock itself; holding the non-recursive mutex here would deadlock.
    gpi_surface_set_font(s, gpi_font_from_name(pm_font_name));
    return TRUE;
}

void gpi_surface_set_font(GpiSurface& s, const QFont& font)
{
    std::lock_guard<std::mutex> guard(s.lock);
    s.font = font;
}

void gpi_surface_set_drawn_callback(GpiSurface& s, std::function<void(const QRect&)> cb)
{
    std::lock_guard<std::mutex> guard(s.lock);
    s.on_drawn = std::move(cb);
}

void gpi_surface_mark_dead(GpiSurface& s)
{
    s.alive.store(false);
    // A primitive that started before the store finishes before this returns.
    std::lock_guard<std::mutex> guard(s.lock);
    // Whatever the callback captured may be destroyed here with the lock held, so those
    // destructors must not use this surface.
    s.on_drawn = nullptr;
}

QImage gpi_surface_snapshot(GpiSurface& s)
{
    std::lock_guard<std::mutex> guard(s.lock);
    // A deep copy, so the caller can read it without the lock while drawing goes on.
    return s.image.copy();
}

// The failure value cannot be mistaken for a colour, since real results are masked to 24 bits.
ULONG gpi_surface_pixel(GpiSurface& s, LONG x, LONG y)
{
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.image.isNull() || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xFFFFFFFF;
    qreal dpr = s.image.devicePixelRatio();
    int dx = std::min(s.image.width() - 1, (int)std::floor((x + 0.5) * dpr));
    // Samples the middle of the logical pixel with y counted from the bottom: height 100, ratio 2,
    // y = 0 gives 99.5 * 2 = 199, the last row.
    int dy = std::min(s.image.height() - 1, (int)std::floor((s.height - y - 0.5) * dpr));
    return s.image.pixel(dx, dy) & 0xFFFFFF;
}

BOOL gpi_surface_save_png(GpiSurface& s, const char* path)
{
    // Encoding and writing work on the copy, so a slow disk does not hold up drawing.
    QImage copy = gpi_surface_snapshot(s);
    return path && !copy.isNull() && copy.save(QString::fromUtf8(path), "PNG");
}

static bool same_face(const std::string& a, const char* b)
{
    // Equal lengths keep the loop below inside both strings.
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// gpi_font_from_name: "size.face[.Bold][.Italic][.Underscore][.Strikeout]".
QFont gpi_font_from_name(const char* pm_font_name)
{
    std::string name = pm_font_name ? pm_font_name : "";
    int points = 0;
    size_t i = 0;
    // Stopping once the value reaches 1000 bounds it at 9999, so a long run of digits cannot
    // overflow.
    while (i < name.size() && std::isdigit((unsigned char)name[i]) && points < 1000)
        points = points * 10 + (name[i++] - '0');
    if (points <= 0) points = 10;
    std::string face = i < name.size() && name[i] == '.' ? name.substr(i + 1) : name.substr(i);

    bool bold = false, italic = false, underline = false, strikeout = false;
    // Attributes come off the end in any order: "Helv.Bold.Italic" loses Italic, then Bold,
    // leaving "Helv". An unknown suffix ends the loop and stays part of the face.
    for (bool again = true; again;) {
        again = false;
        size_t dot = face.rfind('.');
        if (dot == std::string::npos) break;
        std::string attr = face.substr(dot + 1);
        bool* flag = same_face(attr, "Bold")         ? &bold
                     : same_face(attr, "Italic")     ? &italic
                     : same_face(attr, "Underscore") ? &underline
                     : same_face(attr, "Strikeout")  ? &strikeout
                                                     : nullptr;
        if (flag) {
            *flag = again = true;
            face.erase(dot);
        }
    }

    QFont font;
    if (same_face(face, "System VIO") || same_face(face, "Courier") ||
        same_face(face, "System Monospaced")) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else if (same_face(face, "Helv") || same_face(face, "WarpSans") ||
               same_face(face, "System Proportional") || face.empty()) {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
    } else if (same_face(face, "Tms Rmn")) {
        font = QFont(QStringLiteral("Serif"));
        font.setStyleHint(QFont::Serif);
    } else {
        font = QFont(QString::fromUtf8(face.c_str()));
    }
    // Set after the face is chosen, because the system fonts bring their own size and style.
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeout);
    return font;
}
