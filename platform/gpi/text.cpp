// Text: UTF-8 decoding, font metrics, character positions and text output.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gpi/gpi_private.h"
#include "platform/text.h"

static const char32_t replacement = 0xFFFD;

QString gpi_decode_utf8(const char* text, LONG len, std::vector<int>* starts)
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    QString out;
    out.reserve(len);
    if (starts) starts->assign(len + 1, 0);
    for (LONG i = 0; i < len;) {
        char32_t cp;
        int n = utf8_sequence(t, i, len, &cp);
        if (n == 0) n = 1, cp = replacement;
        // Control characters in a name would move or break the line: they show as
        // replacement characters.
        if (cp < 0x20 || cp == 0x7F) cp = replacement;
        int at = out.size();
        if (starts)
            for (int k = 0; k < n; ++k)
                (*starts)[i + k] = at;
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar((char16_t)cp));
        }
        i += n;
    }
    if (starts) (*starts)[len] = out.size();
    return out;
}

// A stand-in paint device with the surface's resolution, so text is measured without
// holding the surface's lock. One per resolution in use, made once and kept for the process:
// a thread_local image would need memory to register its destructor at the thread's first
// text, which may come when memory has run out.
static const QPaintDevice* dpi_device(int dpm_x, int dpm_y)
{
    static std::mutex made_lock;
    static auto& made = *new std::map<std::pair<int, int>, QImage*>;
    std::lock_guard<std::mutex> hold(made_lock);
    QImage*& device = made[{dpm_x, dpm_y}];
    if (!device) {
        device = new QImage(1, 1, QImage::Format_RGB32);
        device->setDotsPerMeterX(dpm_x);
        device->setDotsPerMeterY(dpm_y);
    }
    return device;
}

// The surface's font and a device of its resolution.
struct TextEnv {
    QFont font;
    const QPaintDevice* device;
};

static TextEnv text_env(GpiSurface& s)
{
    std::lock_guard<std::mutex> guard(s.lock);
    int dpm_x = s.image.isNull() ? 3780 : s.image.dotsPerMeterX();
    int dpm_y = s.image.isNull() ? 3780 : s.image.dotsPerMeterY();
    return {s.font, dpi_device(dpm_x, dpm_y)};
}

// One line of text laid out left to right without wrapping.
class LaidText {
  public:
    LaidText(const QString& text, const QFont& font, const QPaintDevice* device)
        : layout_(text, font, device)
    {
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout_.setTextOption(option);
        layout_.beginLayout();
        line_ = layout_.createLine();
        if (line_.isValid()) line_.setLineWidth(1e7);
        layout_.endLayout();
    }
    qreal x_at(int utf16_index) const { return line_.isValid() ? line_.cursorToX(utf16_index) : 0; }
    qreal width() const { return line_.isValid() ? line_.naturalTextWidth() : 0; }
    qreal ascent() const { return line_.isValid() ? line_.ascent() : 0; }
    qreal descent() const { return line_.isValid() ? line_.descent() : 0; }
    void draw(QPainter& p, QPointF baseline_start) const
    {
        layout_.draw(&p, QPointF(baseline_start.x(), baseline_start.y() - ascent()));
    }

  private:
    QTextLayout layout_;
    QTextLine line_;
};

// The em height in pixels of the logical scale: the legend's line pitch.
static LONG em_height(const QFont& font, const QPaintDevice* device)
{
    qreal em =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * device->logicalDpiY() / 72.0;
    return (LONG)std::lround(em);
}

static bool check_text(LONG count, PCSZ text)
{
    if (count < 0 || (count > 0 && !text)) return gpi_fail(PMERR_INV_LENGTH_OR_COUNT), false;
    return true;
}

// GpiQueryFontMetrics: the surface font's measures in whole pixels of the logical scale.
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, FONTMETRICS* pfmMetrics)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!pfmMetrics || lMetricsLength < 0) return gpi_fail(PMERR_INV_PARAMETER);
    TextEnv env = text_env(*ps->surface);
    QFontMetricsF fm(env.font, env.device);
    FONTMETRICS m;
    std::memset(&m, 0, sizeof m);
    QByteArray family = QFontInfo(env.font).family().toUtf8();
    std::strncpy(m.szFamilyname, family.constData(), FACESIZE - 1);
    std::strncpy(m.szFacename, family.constData(), FACESIZE - 1);
    m.lEmHeight = em_height(env.font, env.device);
    m.lXHeight = (LONG)std::lround(fm.xHeight());
    m.lMaxAscender = (LONG)std::ceil(fm.ascent());
    m.lMaxDescender = (LONG)std::ceil(fm.descent());
    m.lLowerCaseAscent = (LONG)std::lround(fm.tightBoundingRect(QStringLiteral("d")).height());
    m.lLowerCaseDescent = (LONG)std::lround(fm.tightBoundingRect(QStringLiteral("p")).bottom());
    m.lMaxBaselineExt = m.lMaxAscender + m.lMaxDescender;
    m.lInternalLeading = std::max<LONG>(0, m.lMaxBaselineExt - m.lEmHeight);
    m.lExternalLeading = (LONG)std::lround(fm.leading());
    m.lAveCharWidth = (LONG)std::lround(fm.averageCharWidth());
    m.lMaxCharInc = (LONG)std::lround(fm.maxWidth());
    m.lEmInc = (LONG)std::lround(fm.horizontalAdvance(QChar(u'M')));
    qreal points = env.font.pointSizeF() > 0
                       ? env.font.pointSizeF()
                       : env.font.pixelSize() * 72.0 / env.device->logicalDpiY();
    m.sNominalPointSize = (SHORT)std::lround(points * 10);
    m.usWeightClass = (USHORT)std::clamp((env.font.weight() + 50) / 100, 1, 9);
    m.fsType = QFontInfo(env.font).fixedPitch() ? FM_TYPE_FIXED : 0;
    std::memcpy(pfmMetrics, &m, std::min<size_t>(lMetricsLength, sizeof m));
    return TRUE;
}

// GpiQueryCharStringPos: where each byte's character starts, from the current position.
BOOL GpiQueryCharStringPos(HPS hps, ULONG flOptions, LONG lCount, PCSZ pchString,
                           const LONG* alXincrements, POINTL* aptlPositions)
{
    (void)flOptions;
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!check_text(lCount, pchString)) return FALSE;
    if (!aptlPositions || alXincrements) return gpi_fail(PMERR_INV_PARAMETER);
    std::vector<int> starts;
    QString text = gpi_decode_utf8(pchString, lCount, &starts);
    TextEnv env = text_env(*ps->surface);
    LaidText laid(text, env.font, env.device);
    LONG x0 = ps->pos.x, last = x0;
    for (LONG i = 0; i <= lCount; ++i) {
        qreal x =
            i < lCount ? laid.x_at(starts[i]) : std::max(laid.x_at(text.size()), laid.width());
        // Right-to-left runs would send the cursor back; positions only move forward.
        last = std::max(last, x0 + (LONG)std::lround(x));
        aptlPositions[i] = {last, ps->pos.y};
    }
    return TRUE;
}

// Draws the text at the point; the shared body of GpiCharStringAt and GpiCharString.
static LONG char_string_at(GpiPs& ps, GpiDamage& damage, POINTL at, LONG count, PCSZ text)
{
    if (!check_text(count, text)) return GPI_ERROR;
    QString decoded = gpi_decode_utf8(text, count, nullptr);
    TextEnv env = text_env(*ps.surface);
    LaidText laid(decoded, env.font, env.device);
    ps.pos = {at.x + (LONG)std::lround(laid.width()), at.y};
    if (count == 0) return GPI_OK;
    // The character cell is the em box, split at the baseline as the font's extent is, so
    // lines one em apart tile without painting over each other.
    LONG em = em_height(env.font, env.device);
    qreal extent = laid.ascent() + laid.descent();
    LONG up = extent > 0 ? (LONG)std::lround(em * laid.ascent() / extent) : em;
    BOOL ok = gpi_paint(ps, damage, false, [&](QPainter& p, LONG height) {
        QPointF start(at.x, height - at.y);  // the baseline runs along the top of row at.y
        QRectF cell(start.x(), start.y() - up, std::lround(laid.width()), em);
        if (ps.back_mix == BM_OVERPAINT) p.fillRect(cell, gpi_back(ps));
        if (gpi_apply_mix(ps, p)) {
            p.setPen(gpi_fore(ps));
            laid.draw(p, start);
        }
        QRectF ink(start.x(), start.y() - laid.ascent(), laid.width(), extent);
        return cell.united(ink).toAlignedRect().adjusted(-2, -2, 2, 2);
    });
    return ok ? GPI_OK : GPI_ERROR;
}

// GpiCharStringAt: UTF-8 text with its baseline starting at the point.
LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCSZ pchString)
{
    GpiDamage damage;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ERROR;
    if (!pptlPoint) return gpi_fail(PMERR_INV_PARAMETER);
    return char_string_at(*ps, damage, *pptlPoint, lCount, pchString);
}

// GpiCharString: text at the current position.
LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString)
{
    GpiDamage damage;
    GpiPsRef ps(hps);
    if (!ps) return GPI_ERROR;
    return char_string_at(*ps, damage, ps->pos, lCount, pchString);
}

// GpiQueryTextBox: the corners of the text and where a following text would start.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, POINTL* aptlPoints)
{
    GpiPsRef ps(hps);
    if (!ps) return FALSE;
    if (!check_text(lCount1, pchString)) return FALSE;
    if (lCount2 < 0 || lCount2 > TXTBOX_COUNT || (lCount2 > 0 && !aptlPoints))
        return gpi_fail(PMERR_INV_LENGTH_OR_COUNT);
    TextEnv env = text_env(*ps->surface);
    LaidText laid(gpi_decode_utf8(pchString, lCount1, nullptr), env.font, env.device);
    LONG w = (LONG)std::lround(laid.width());
    LONG up = (LONG)std::ceil(laid.ascent()), down = (LONG)std::ceil(laid.descent());
    const POINTL box[TXTBOX_COUNT] = {{0, up}, {0, -down}, {w, up}, {w, -down}, {w, 0}};
    for (LONG i = 0; i < lCount2; ++i)
        aptlPoints[i] = box[i];
    return TRUE;
}
