// A dark desktop theme: the main window's texts and chart keep the colours the program gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpi.h"
#include "platform/win/kit/win_test.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"

static QPalette dark_palette()
{
    QPalette p;
    QColor window(0x20, 0x20, 0x24), text(0xF0, 0xF0, 0xF0), base(0x10, 0x10, 0x12);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        p.setColor(role, window);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                      QPalette::HighlightedText, QPalette::BrightText})
        p.setColor(role, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xA0));
    return p;
}

// Title bar, menu bar with the drive row, chart and legend: pixel for pixel the same before
// and after the desktop turns dark, so no text there takes the theme's light colour.
TEST(DarkTheme, MainWindowKeepsItsColours)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 40, 50, 480, 320, SWP_MOVE | SWP_SIZE));
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    // The bar over the chart in both pictures: whether the last chart drawing came before or
    // after the bar's is no matter of the theme.
    HPS ps = WinGetPS(hwnd_client);
    LONG bar = GpiQueryRGBColor(ps, 0, WindowSettings.Bar_Index1);
    WinReleasePS(ps);
    app.show_bar(bar);
    LONG cx = 0, cy = 0, cx2 = 0, cy2 = 0;
    std::vector<uint32_t> light = app.settled_pixels(hwnd_frame, &cx, &cy);
    ASSERT_GT(app.count_color(BIG), 500);

    QApplication::setPalette(dark_palette());
    ASSERT_TRUE(win_test_theme_change(hwnd_frame));
    WinInvalidateRect(hwnd_frame, nullptr, TRUE);
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    app.show_bar(bar);
    std::vector<uint32_t> dark = app.settled_pixels(hwnd_frame, &cx2, &cy2);
    ASSERT_EQ(cx2, cx);
    ASSERT_EQ(cy2, cy);
    long changed = 0;
    for (size_t i = 0; i < light.size(); ++i)
        changed += light[i] != dark[i];
    EXPECT_EQ(changed, 0) << "of " << light.size() << " pixels";
}
