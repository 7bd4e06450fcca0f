// Text: font metrics, character positions of UTF-8 text, the baseline and character cells.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/gpi/gpi_test.h"

static const ULONG white = 0xFFFFFF, black = 0x000000;

static std::vector<POINTL> positions(HPS hps, const std::string& text)
{
    std::vector<POINTL> pos(text.size() + 1, POINTL{-999, -999});
    EXPECT_TRUE(GpiQueryCharStringPos(hps, 0, (LONG)text.size(), text.data(), nullptr, pos.data()));
    return pos;
}

static LONG width(HPS hps, const std::string& text)
{
    auto pos = positions(hps, text);
    return pos.back().x - pos.front().x;
}

// Rows (PM y) and columns that hold pixels other than white.
struct Ink {
    LONG left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
};
static Ink ink(const MemPs& ps, ULONG background = white)
{
    Ink k;
    GpiSurface& s = ps.surface();
    for (LONG y = 0; y < s.height; ++y)
        for (LONG x = 0; x < s.width; ++x)
            if (ps.pixel(x, y) != background) {
                k.left = std::min(k.left, x), k.right = std::max(k.right, x);
                k.bottom = std::min(k.bottom, y), k.top = std::max(k.top, y);
            }
    return k;
}

TEST(GpiQueryFontMetrics, MeasuresTheSurfaceFont)
{
    MemPs ps(10, 10);
    FONTMETRICS small, big;
    ASSERT_TRUE(gpi_surface_set_font(ps.surface(), "10.Helv"));
    ASSERT_TRUE(GpiQueryFontMetrics(ps.hps, sizeof small, &small));
    ASSERT_TRUE(gpi_surface_set_font(ps.surface(), "20.Helv"));
    ASSERT_TRUE(GpiQueryFontMetrics(ps.hps, sizeof big, &big));
    // 10 points at the offscreen screen's 96 dpi are 13.3 pixels.
    EXPECT_EQ(small.lEmHeight, 13);
    EXPECT_NEAR(big.lEmHeight, 2 * small.lEmHeight, 1);
    for (const FONTMETRICS* m : {&small, &big}) {
        EXPECT_GT(m->lMaxAscender, m->lMaxDescender);
        EXPECT_GT(m->lMaxDescender, 0);
        EXPECT_EQ(m->lMaxBaselineExt, m->lMaxAscender + m->lMaxDescender);
        EXPECT_GE(m->lMaxBaselineExt, m->lEmHeight);
        EXPECT_GT(m->lAveCharWidth, m->lEmHeight / 4);
        EXPECT_LT(m->lAveCharWidth, m->lEmHeight);
        EXPECT_GT(std::strlen(m->szFacename), 0u);
    }
    EXPECT_EQ(small.sNominalPointSize, 100);
    // A short buffer gets only what fits.
    FONTMETRICS part;
    std::memset(&part, 0x55, sizeof part);
    ASSERT_TRUE(GpiQueryFontMetrics(ps.hps, offsetof(FONTMETRICS, lXHeight), &part));
    EXPECT_EQ(part.lEmHeight, big.lEmHeight);
    EXPECT_EQ(part.lXHeight, 0x55555555);
}

TEST(GpiQueryCharStringPos, PositionsAdvancePerCharacter)
{
    MemPs ps(10, 10);
    gpi_surface_set_font(ps.surface(), "10.Helv");
    POINTL start = {7, 3};
    GpiSetCurrentPosition(ps.hps, &start);
    auto pos = positions(ps.hps, "Hello, World");
    ASSERT_EQ(pos.size(), 13u);
    EXPECT_EQ(pos[0].x, 7);
    for (size_t i = 0; i < pos.size(); ++i) {
        EXPECT_EQ(pos[i].y, 3);
        if (i) {
            EXPECT_GT(pos[i].x, pos[i - 1].x) << i;
        }
    }
    LONG m = width(ps.hps, "M"), mm = width(ps.hps, "MM"), mmmm = width(ps.hps, "MMMM");
    EXPECT_GT(m, 5);
    EXPECT_NEAR(mm, 2 * m, 1);
    EXPECT_NEAR(mmmm, 4 * m, 2);
    EXPECT_LT(width(ps.hps, "iiii"), mmmm);
    EXPECT_EQ(width(ps.hps, ""), 0);
    // Plain text: markup is measured as the characters it is made of.
    EXPECT_GT(width(ps.hps, "<b>x</b>"), 3 * width(ps.hps, "x"));
    EXPECT_FALSE(GpiQueryCharStringPos(ps.hps, 0, -1, "x", nullptr, pos.data()));
}

TEST(GpiQueryCharStringPos, Utf8CharactersAreNeverSplit)
{
    MemPs ps(10, 10);
    gpi_surface_set_font(ps.surface(), "10.Helv");
    const std::string text =
        "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
        "b";  // a é € 😀 b
    auto pos = positions(ps.hps, text);
    // Character starts: byte 0 (a), 1 (é), 3 (€), 6 (😀), 10 (b).
    const int group[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10};
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(pos[i].x, pos[group[i]].x) << "byte " << i;
        if (group[i] == (int)i && i > 0) {
            EXPECT_GT(pos[i].x, pos[i - 1].x) << "byte " << i;
        }
    }
    EXPECT_GT(pos[11].x, pos[10].x);
    // é is as wide as in a text of its own.
    EXPECT_NEAR(pos[3].x - pos[1].x, width(ps.hps, "\xC3\xA9"), 1);

    // Invalid bytes each stand for one replacement character; a sequence cut short by the
    // count is not a character either.
    const std::string bad = "x\xFF\xC3y\xE2\x82";
    auto bp = positions(ps.hps, bad);
    for (size_t i = 1; i <= bad.size(); ++i)
        EXPECT_GT(bp[i].x, bp[i - 1].x) << "byte " << i;
    // Control characters stay on the line.
    auto cp = positions(ps.hps, "a\nb\tc");
    for (size_t i = 1; i < cp.size(); ++i)
        EXPECT_GT(cp[i].x, cp[i - 1].x) << i;
}

TEST(GpiCharStringAt, TextSitsOnTheBaseline)
{
    const struct {
        const char* text;
        bool descends;
    } table[] = {{"HHHH", false}, {"ggyy", true}};
    for (const auto& t : table) {
        MemPs ps(120, 60);
        gpi_surface_set_font(ps.surface(), "12.Helv");
        FONTMETRICS fm;
        ASSERT_TRUE(GpiQueryFontMetrics(ps.hps, sizeof fm, &fm));
        POINTL at = {10, 30};
        ASSERT_EQ(GpiCharStringAt(ps.hps, &at, (LONG)std::strlen(t.text), t.text), GPI_OK);
        Ink k = ink(ps);
        ASSERT_GE(k.right, 0) << t.text;
        EXPECT_GE(k.left, 10);
        EXPECT_LE(k.left, 12);
        EXPECT_LE(k.top, 30 + fm.lMaxAscender);
        EXPECT_GE(k.top, 30 + fm.lMaxAscender / 2);
        if (t.descends) {
            EXPECT_LT(k.bottom, 30);
            EXPECT_GE(k.bottom, 30 - fm.lMaxDescender);
        } else {
            EXPECT_EQ(k.bottom, 30);  // nothing below the baseline
        }
        // The text ends where the positions say, and that is the new current position.
        auto pos = positions(ps.hps, t.text);  // from the current position: the text's end
        LONG end = pos.front().x;
        EXPECT_EQ(end, 10 + width(ps.hps, t.text));
        EXPECT_LE(k.right, end);
        EXPECT_GE(k.right, end - 4);
    }
}

TEST(GpiCharStringAt, OverpaintFillsTheCharacterCells)
{
    MemPs ps(120, 60);
    gpi_surface_set_font(ps.surface(), "12.Helv");
    ps.fill(0x00FF00);
    ASSERT_TRUE(GpiSetColor(ps.hps, CLR_BLACK));
    ASSERT_TRUE(GpiSetBackColor(ps.hps, 0x0000FF));
    POINTL at = {10, 30};
    ASSERT_EQ(GpiCharStringAt(ps.hps, &at, 2, "ii"), GPI_OK);
    EXPECT_EQ(ps.count(0x0000FF, 0, 0, 120, 60), 0);  // BM_LEAVEALONE by default
    EXPECT_GT(ps.count(black, 0, 0, 120, 60), 0);

    // Under BM_OVERPAINT the cell of a text of blanks is a rectangle one em high and as wide
    // as the text; it reaches below the baseline and above the x height.
    ASSERT_TRUE(GpiSetBackMix(ps.hps, BM_OVERPAINT));
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(ps.hps, sizeof fm, &fm));
    LONG w = width(ps.hps, "    ");
    POINTL at2 = {60, 30};
    ASSERT_EQ(GpiCharStringAt(ps.hps, &at2, 4, "    "), GPI_OK);
    ASSERT_GT(w, 8);
    EXPECT_EQ(ps.count(0x0000FF, 0, 0, 120, 60), w * fm.lEmHeight);
    EXPECT_EQ(ps.count(0x0000FF, 60, 0, 60 + w, 60), w * fm.lEmHeight);
    EXPECT_EQ(ps.pixel(60, 29), 0x0000FFu);
    EXPECT_EQ(ps.pixel(60, 30 + fm.lXHeight), 0x0000FFu);
    EXPECT_EQ(ps.pixel(59, 30), 0x00FF00u);
    EXPECT_EQ(ps.pixel(60 + w, 30), 0x00FF00u);

    // Lines one em apart, as in the legend, leave each other's cells whole.
    MemPs legend(120, 60);
    gpi_surface_set_font(legend.surface(), "12.Helv");
    GpiCreateLogColorTable(legend.hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetBackMix(legend.hps, BM_OVERPAINT);
    const LONG backs[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 3; ++i) {
        GpiSetBackColor(legend.hps, backs[i]);
        POINTL line = {5, 40 - i * fm.lEmHeight};
        GpiCharStringAt(legend.hps, &line, 4, "    ");
    }
    for (LONG b : backs)
        EXPECT_EQ(legend.count((ULONG)b, 0, 0, 120, 60), w * fm.lEmHeight) << b;
}

TEST(GpiCharStringAt, ColourAndModeOfTheText)
{
    MemPs ps(60, 30);
    gpi_surface_set_font(ps.surface(), "14.Helv");
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_RGB, 0, 0, nullptr));
    ASSERT_TRUE(GpiSetColor(ps.hps, 0xFF0000));
    POINTL at = {5, 10};
    ASSERT_EQ(GpiCharStringAt(ps.hps, &at, 1, "H"), GPI_OK);
    // The stem of the H is solid text colour.
    EXPECT_GT(ps.count(0xFF0000, 0, 0, 60, 30), 10);
    EXPECT_EQ(ps.count(0x000000, 0, 0, 60, 30), 0);
}

TEST(GpiQueryTextBox, AgreesWithTheCharacterPositions)
{
    MemPs ps(10, 10);
    gpi_surface_set_font(ps.surface(), "10.Helv");
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(ps.hps, sizeof fm, &fm));
    for (const char* text : {"Datei", " 117.7MB", " 42%",
                             "Gr\xC3\xB6\xC3\x9F"
                             "e",
                             "x"}) {
        POINTL box[TXTBOX_COUNT];
        ASSERT_TRUE(GpiQueryTextBox(ps.hps, (LONG)std::strlen(text), text, TXTBOX_COUNT, box));
        EXPECT_EQ(box[TXTBOX_CONCAT].x, width(ps.hps, text)) << text;
        EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
        EXPECT_EQ(box[TXTBOX_TOPRIGHT].x, box[TXTBOX_CONCAT].x);
        EXPECT_EQ(box[TXTBOX_TOPLEFT].x, 0);
        EXPECT_EQ(box[TXTBOX_TOPLEFT].y, fm.lMaxAscender);
        EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -fm.lMaxDescender);
    }
    POINTL two[2] = {{-1, -1}, {-1, -1}};
    ASSERT_TRUE(GpiQueryTextBox(ps.hps, 1, "x", 1, two));
    EXPECT_EQ(two[1].x, -1);  // only the points asked for are written
    EXPECT_FALSE(GpiQueryTextBox(ps.hps, 1, "x", 6, two));
}
