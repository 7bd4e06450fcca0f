// Colour tables: default indices, nearest-index lookups, RGB mode and rectangle fills.
#include <gtest/gtest.h>

#include "tests/platform/gpi/gpi_test.h"

// Checks how colour numbers turn into pixels, by setting up a colour table on a small memory
// surface, drawing, and reading pixels or table entries back. The same number means different
// things in the two modes: 2 is red in index mode and 0x000002, a near-black blue, in RGB mode.
// The mode and the table belong to the presentation space and last until the next
// GpiCreateLogColorTable, so the order of calls within a test matters. Each test makes its own
// space and so starts from the defaults.
TEST(GpiQueryRGBColor, DefaultTableHasTheConventionalColours)
{
    MemPs ps(4, 4);
    const struct {
        LONG index;
        LONG rgb;
    } table[] = {
        {CLR_BACKGROUND, 0xFFFFFF}, {CLR_BLUE, 0x0000FF},     {CLR_RED, 0xFF0000},
        {CLR_PINK, 0xFF00FF},       {CLR_GREEN, 0x00FF00},    {CLR_CYAN, 0x00FFFF},
        {CLR_YELLOW, 0xFFFF00},     {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080},
        {CLR_DARKBLUE, 0x000080},   {CLR_DARKRED, 0x800000},  {CLR_DARKPINK, 0x800080},
        {CLR_DARKGREEN, 0x008000},  {CLR_DARKCYAN, 0x008080}, {CLR_BROWN, 0x808000},
        {CLR_PALEGRAY, 0xCCCCCC},   {CLR_WHITE, 0xFFFFFF},    {CLR_BLACK, 0x000000},
    };
    for (const auto& c : table) {
        EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, c.index), c.rgb) << "index " << c.index;
        // The value drawn is the value reported.
        RECTL r = {0, 0, 4, 4};
        ASSERT_TRUE(gpi_fill_rect(ps.hps, &r, c.index));
        EXPECT_EQ(ps.pixel(2, 2), (ULONG)c.rgb) << "index " << c.index;
    }
    // Index 15 is the last table entry, so 16 is the first one to be refused.
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 16), GPI_ALTERROR);
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_INV_COLOR_ATTR);
}

TEST(GpiQueryColorIndex, GivesTheNearestEntryOfTheTable)
{
    MemPs ps(1, 1);
    // Most inputs are a little off an entry. For example, 0x900000 is 16 away from dark red (0x80)
    // but 111 from red (0xFF). Exact white and black must give CLR_BACKGROUND and CLR_NEUTRAL, not
    // CLR_WHITE and CLR_BLACK.
    const struct {
        LONG rgb;
        LONG index;
    } table[] = {
        {0x0000FF, CLR_BLUE},     {0x0000F0, CLR_BLUE},       {0x00007A, CLR_DARKBLUE},
        {0xFF0000, CLR_RED},      {0x900000, CLR_DARKRED},    {0x000000, CLR_NEUTRAL},
        {0x101010, CLR_NEUTRAL},  {0xFFFFFF, CLR_BACKGROUND}, {0xC8C8C8, CLR_PALEGRAY},
        {0x7F7F7F, CLR_DARKGRAY}, {0x8A8A00, CLR_BROWN},      {0x00FE00, CLR_GREEN},
        {0x007F7F, CLR_DARKCYAN}, {0xF0F000, CLR_YELLOW},     {0x800081, CLR_DARKPINK},
    };
    for (const auto& c : table)
        EXPECT_EQ(GpiQueryColorIndex(ps.hps, 0, c.rgb), c.index) << std::hex << c.rgb;
    // RGB mode does not change what the index table holds.
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_RGB, 0, 0, nullptr));
    EXPECT_EQ(GpiQueryColorIndex(ps.hps, 0, 0x0000F0), CLR_BLUE);
    // This value needs a 25th bit, so it is no colour and gets an error instead of a nearest
    // entry.
    EXPECT_EQ(GpiQueryColorIndex(ps.hps, 0, 0x1000000), GPI_ALTERROR);
}

TEST(GpiCreateLogColorTable, RgbModeTakesColourValuesAsRgb)
{
    MemPs ps(30, 10);
    // The right edge of a rectangle is not filled, so strips sharing x = 10 and x = 20 touch
    // without overlapping.
    RECTL left = {0, 0, 10, 10}, mid = {10, 0, 20, 10}, right = {20, 0, 30, 10};
    // Index mode: 2 is red.
    ASSERT_TRUE(GpiSetColor(ps.hps, 2));
    // GpiBox includes both corners, so (29, 9) is enough to cover the whole 30 x 10 surface.
    POINTL p0 = {0, 0}, p1 = {29, 9};
    GpiMove(ps.hps, &p0);
    ASSERT_EQ(GpiBox(ps.hps, DRO_FILL, &p1, 0, 0), GPI_OK);
    EXPECT_EQ(ps.pixel(5, 5), 0xFF0000u);
    EXPECT_FALSE(GpiSetColor(ps.hps, 16));
    // In index mode even a valid RGB value is refused, because it is read as an index past the
    // table.
    EXPECT_FALSE(GpiSetColor(ps.hps, 0x123456));

    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_RGB, 0, 0, nullptr));
    ASSERT_TRUE(GpiSetColor(ps.hps, 2));  // now red 0, green 0, blue 2
    GpiMove(ps.hps, &p0);
    ASSERT_EQ(GpiBox(ps.hps, DRO_FILL, &p1, 0, 0), GPI_OK);
    EXPECT_EQ(ps.pixel(5, 5), 0x000002u);
    // In RGB mode the query does no table lookup that could change the value: it comes back as
    // given.
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 0x123456), 0x123456);
    // CLR_BLACK and CLR_WHITE keep their meaning.
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &left, CLR_WHITE));
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &mid, CLR_BLACK));
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &right, 0x336699));
    EXPECT_EQ(ps.pixel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(ps.pixel(15, 5), 0x000000u);
    EXPECT_EQ(ps.pixel(25, 5), 0x336699u);
    // One above 0xFFFFFF, the largest value accepted as a colour in RGB mode.
    EXPECT_FALSE(GpiSetColor(ps.hps, 0x1000000));
    EXPECT_EQ(gpi_last_error(), (ERRORID)PMERR_INV_COLOR_ATTR);

    // Asking for RGB mode again keeps the colours; leaving it resets them to the defaults,
    // which mean the same in both modes.
    ASSERT_TRUE(GpiSetColor(ps.hps, 0x336699));
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_RGB, 0, 0, nullptr));
    EXPECT_EQ(GpiQueryColor(ps.hps), 0x336699);
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_DEFAULT, 0, 0, nullptr));
    EXPECT_EQ(GpiQueryColor(ps.hps), CLR_DEFAULT);

    // Back to the default table: 2 is red again.
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_DEFAULT, 0, 0, nullptr));
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &left, 2));
    EXPECT_EQ(ps.pixel(5, 5), 0xFF0000u);
}

TEST(GpiCreateLogColorTable, ConsecutiveAndIndexedEntriesReplaceTableEntries)
{
    MemPs ps(1, 1);
    const LONG consec[] = {0x112233, 0x445566};
    // Start 3 and count 2 replace entries 3 and 4; entry 5 must keep its default cyan.
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_CONSECRGB, 3, 2, consec));
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 3), 0x112233);
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 4), 0x445566);
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 5), 0x00FFFF);
    const LONG pairs[] = {1, 0xABCDEF};
    // The count is of array elements, not pairs: 2 elements are one index and its colour.
    ASSERT_TRUE(GpiCreateLogColorTable(ps.hps, LCOL_RESET, LCOLF_INDRGB, 0, 2, pairs));
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 1), 0xABCDEF);
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 3), 0xFF00FF);  // reset first
    // One step of blue away from the new entry 1, so the nearest-colour search has to use the
    // changed table.
    EXPECT_EQ(GpiQueryColorIndex(ps.hps, 0, 0xABCDEE), 1);
    // Entries past the table are refused and change nothing.
    EXPECT_FALSE(GpiCreateLogColorTable(ps.hps, 0, LCOLF_CONSECRGB, 15, 2, consec));
    EXPECT_EQ(GpiQueryRGBColor(ps.hps, 0, 15), 0xCCCCCC);
    EXPECT_FALSE(GpiCreateLogColorTable(ps.hps, 0, 99, 0, 0, nullptr));
}

TEST(GpiFillRect, FillsWithoutTheRightAndTopEdges)
{
    MemPs ps(20, 20);
    // Left 2, bottom 3, right 6, top 8: columns 2 to 5 and rows 3 to 7 are filled, 4 x 5 = 20
    // pixels.
    RECTL r = {2, 3, 6, 8};
    ASSERT_TRUE(gpi_fill_rect(ps.hps, &r, CLR_BLUE));
    EXPECT_EQ(ps.count(0x0000FF, 0, 0, 20, 20), 4 * 5);
    EXPECT_EQ(ps.pixel(2, 3), 0x0000FFu);
    EXPECT_EQ(ps.pixel(5, 7), 0x0000FFu);
    EXPECT_EQ(ps.pixel(6, 7), 0xFFFFFFu);
    EXPECT_EQ(ps.pixel(5, 8), 0xFFFFFFu);
    // PM's origin is the lower left: row 3 is the fourth row from the bottom of the image.
    QImage image = gpi_surface_snapshot(ps.surface());
    EXPECT_EQ(image.pixel(2, 19 - 3) & 0xFFFFFF, 0x0000FFu);
    // Image row 3 is PM row 16, outside the filled rows; a surface that was not flipped would be
    // blue here.
    EXPECT_EQ(image.pixel(2, 3) & 0xFFFFFF, 0xFFFFFFu);
}
