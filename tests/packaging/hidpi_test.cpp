// The main window at a device pixel ratio of 2: chart, legend, title bar, menu and dialogs drawn
// at full resolution, and a click opens the slice drawn where it lands.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"

// Blocks of 2 x 2 device pixels whose four pixels are not all alike, in a rectangle of logical
// pixels (Qt's orientation). A window drawn at one pixel per unit and then doubled has none;
// one drawn at full resolution has them wherever an edge, a hatch line or a letter crosses.
static long split_blocks(const QImage& img, QRect logical)
{
    long n = 0;
    for (int y = logical.top(); y <= logical.bottom(); ++y)
        for (int x = logical.left(); x <= logical.right(); ++x) {
            QRgb a = img.pixel(2 * x, 2 * y), b = img.pixel(2 * x + 1, 2 * y);
            QRgb c = img.pixel(2 * x, 2 * y + 1), d = img.pixel(2 * x + 1, 2 * y + 1);
            if (a != b || a != c || a != d) ++n;
        }
    return n;
}

struct Extent {
    LONG cx, cy;
};

// What the window shows, at the screen's resolution.
static QImage shown(HWND hwnd, const std::string& file)
{
    EXPECT_TRUE(win_test_save_png(hwnd, file.c_str()));
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

static Extent size_of(HWND hwnd)
{
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    return {r.xRight - r.xLeft, r.yTop - r.yBottom};
}

class HighDpi : public ::testing::Test {
  protected:
    MainApp* app = nullptr;
    void SetUp() override
    {
        // Read when the window system starts, as on a desktop scaled by two.
        setenv("QT_SCALE_FACTOR", "2", 1);
        app = new MainApp;
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 40, 50, 480, 320, SWP_MOVE | SWP_SIZE));
        ASSERT_TRUE(app->wait_for_chart("T:", 5)) << app->title();
        win_test_process_for(50);
    }
    void TearDown() override { delete app; }
};

TEST_F(HighDpi, ChartLegendTitleBarAndMenuAreDrawnAtFullResolution)
{
    struct Part {
        const char* what;
        HWND hwnd;
        long least;  // split blocks at the least: edges and letters at full resolution
    } parts[] = {
        {"title bar", WinWindowFromID(hwnd_frame, FID_TITLEBAR), 100},
        {"menu bar", WinWindowFromID(hwnd_frame, FID_MENU), 100},
        {"client", hwnd_client, 500},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.what);
        ASSERT_NE(p.hwnd, 0u);
        Extent s = size_of(p.hwnd);
        QImage img = shown(p.hwnd, app->f.work + "/part.png");
        ASSERT_EQ(img.width(), 2 * s.cx);
        ASSERT_EQ(img.height(), 2 * s.cy);
        EXPECT_GE(split_blocks(img, QRect(0, 0, s.cx, s.cy)), p.least);
    }
    // Both halves of the client: the pie's edges and hatching, and the legend's letters.
    Extent s = size_of(hwnd_client);
    QImage client = shown(hwnd_client, app->f.work + "/client.png");
    EXPECT_GE(split_blocks(client, QRect(0, 0, s.cx / 2, s.cy)), 200);
    EXPECT_GE(split_blocks(client, QRect(s.cx / 2, 0, s.cx - s.cx / 2, s.cy)), 200);
}

struct DialogShot {
    std::string file;
    ULONG id = 0;
    Extent size = {0, 0};
};

static void shoot_dialog(HWND dlg, ULONG id, void* ctx)
{
    auto* shot = (DialogShot*)ctx;
    win_test_process_for(50);
    shot->id = id;
    shot->size = size_of(dlg);
    win_test_save_png(dlg, shot->file.c_str());
    WinDismissDlg(dlg, DID_CANCEL);
}

TEST_F(HighDpi, DialogsAreDrawnAtFullResolution)
{
    struct Case {
        ULONG vk, ch, kc, dialog;
    } cases[] = {
        {VK_F5, 0, 0, DLG_DRIVE},
        {VK_F6, 0, 0, DLG_PATHLIST},
        {0, 's', KC_CTRL, DLG_SETUP},
        {0, 'i', KC_CTRL, DLG_INFO_PRODUCT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        DialogShot shot;
        shot.file = app->f.work + "/dialog" + std::to_string(c.dialog) + ".png";
        win_dlgtest_on_dialog(shoot_dialog, &shot);
        ASSERT_TRUE(win_test_key(hwnd_client, c.vk, c.ch, c.kc));
        app->pump_until([&] { return shot.id != 0; }, 5000);
        win_dlgtest_on_dialog(nullptr, nullptr);
        ASSERT_EQ(shot.id, c.dialog);
        QImage img(QString::fromStdString(shot.file));
        ASSERT_FALSE(img.isNull());
        img = img.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(img.width(), 2 * shot.size.cx);
        ASSERT_EQ(img.height(), 2 * shot.size.cy);
        EXPECT_GE(split_blocks(img, QRect(0, 0, shot.size.cx, shot.size.cy)), 200);
    }
}

// The point is taken from what is drawn: a pixel of the small slice, chosen so that the same
// point taken at half or at twice its coordinates lies off that slice. A click there opens
// small, so clicks are placed in the units the drawing uses.
TEST_F(HighDpi, AClickOpensTheSliceDrawnWhereItLands)
{
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> px = app->pixels(hwnd_client, &cx, &cy);
    auto colour = [&](LONG x, LONG y) {
        return x >= 0 && y >= 0 && x < cx && y < cy ? px[(size_t)(y * cx + x)] : 0xFFFFFFFFu;
    };
    POINTL best = {-1, -1};
    int best_inside = -1;
    for (LONG y = 2; y < cy - 2; ++y)
        for (LONG x = 2; x < cx - 2; ++x) {
            if (colour(x, y) != SMALL) continue;
            if (colour(x / 2, y / 2) == SMALL || colour(2 * x, 2 * y) == SMALL) continue;
            int inside = 0;
            for (LONG d = 1; d <= 2; ++d)
                inside += (colour(x + d, y) == SMALL) + (colour(x - d, y) == SMALL) +
                          (colour(x, y + d) == SMALL) + (colour(x, y - d) == SMALL);
            if (inside > best_inside) {
                best_inside = inside;
                best = {x, y};
            }
        }
    ASSERT_GE(best_inside, 6) << "no point well inside the small slice";
    EXPECT_TRUE(on_a_slice(best.x, best.y));
    ASSERT_TRUE(win_test_click(hwnd_client, best.x, best.y, 1));
    ASSERT_TRUE(app->wait_for_chart("T:\\small", 1)) << app->title();
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:\\small");
}
