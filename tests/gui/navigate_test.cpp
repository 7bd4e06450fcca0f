// Finding the way in the chart: the keyboard's selection and walk, the history by keys and by
// the mouse's back and forward buttons, legend clicks, the pointer's mark and tool tip.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "chart/shown.h"
#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/win/kit/win_test.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"

namespace fs = std::filesystem;

namespace {

// The client widget as the accessibility layer knows it (the chart's list).
QWidget* chart_widget()
{
    std::vector<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(qApp)};
    for (size_t at = 0; at < todo.size(); at++) {
        QAccessibleInterface* i = todo[at];
        if (i->role() == QAccessible::List && i->object() &&
            i->text(QAccessible::Name).startsWith("T:"))
            return qobject_cast<QWidget*>(i->object());
        for (int k = 0; k < i->childCount(); k++)
            todo.push_back(i->child(k));
    }
    return nullptr;
}

// The item of the chart's list that has the selection, as a screen reader sees it.
std::string selected_item()
{
    QWidget* w = chart_widget();
    QAccessibleInterface* list = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    for (int k = 0; list && k < list->childCount(); k++)
        if (list->child(k)->state().selected)
            return list->child(k)->text(QAccessible::Name).toStdString();
    return "";
}

void key(ULONG vk, ULONG kc = 0)
{
    ASSERT_TRUE(win_test_key(hwnd_client, vk, 0, kc));
}

void mouse_button(Qt::MouseButton b)
{
    QWidget* w = chart_widget();
    ASSERT_NE(w, nullptr);
    QPointF at(w->width() - 3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

bool starts_with(const std::string& s, const std::string& prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The program started on T: with T:\many: 40 directories of sizes far apart, d00 the
// biggest, then d01 and so on, and no files of its own.
bool start_with_many(MainApp& app)
{
    for (int k = 0; k < 40; k++) {
        char name[16];
        std::snprintf(name, sizeof name, "/many/d%02d", k);
        fs::create_directories(app.f.root + name);
        std::ofstream(app.f.root + name + "/f.bin") << std::string((40 - k) * 4096, 'x');
    }
    return app.start() && app.wait_for_chart("T:", 45);
}

}  // namespace

// A walk with the keys, each step seen in the title: the selection starts on the biggest
// entry, Down and Up move it, Return opens it, BackSpace goes up, Home to the root, Alt+Left
// and Alt+Right through the history, and so do the mouse's back and forward buttons.
TEST(Keyboard, WalksTheTreeAndItsHistory)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "big, "); }))
        << selected_item();
    EXPECT_EQ(selected_entry, "T:\\big");

    key(VK_DOWN);
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "T:, "); }));
    key(VK_RIGHT);
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "small, "); }));
    key(VK_UP);
    key(VK_LEFT);
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "big, "); }));
    key(VK_UP);  // the first entry stays selected
    key(VK_NEWLINE);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    // The new chart's selection is on its biggest entry again: big's own files.
    ASSERT_TRUE(app.pump_until([] { return selected_entry == "T:\\big"; })) << selected_entry;
    EXPECT_TRUE(starts_with(selected_item(), "big, ")) << selected_item();
    key(VK_DOWN);
    key(VK_NEWLINE);
    ASSERT_TRUE(app.wait_for_chart("T:\\big\\inner", 1)) << app.title();
    key(VK_BACKSPACE);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    key(VK_HOME);
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();

    // Shown so far: T:, big, inner, big, T:.
    key(VK_LEFT, KC_ALT);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    key(VK_LEFT, KC_ALT);
    ASSERT_TRUE(app.wait_for_chart("T:\\big\\inner", 1)) << app.title();
    key(VK_RIGHT, KC_ALT);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    mouse_button(Qt::ForwardButton);
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    mouse_button(Qt::BackButton);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    // Going somewhere new ends the way forward.
    key(VK_HOME);
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    key(VK_RIGHT, KC_ALT);
    win_test_process_for(200);
    EXPECT_EQ(copy_path(Pfad_Anzeige), "T:");
}

// A new scan keeps the history where its directories are still measured.
TEST(Keyboard, HistoryPassesOverDirectoriesANewScanNoLongerHolds)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    key(VK_NEWLINE);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    key(VK_DOWN);
    key(VK_NEWLINE);
    ASSERT_TRUE(app.wait_for_chart("T:\\big\\inner", 1)) << app.title();
    key(VK_HOME);
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();

    fs::remove_all(app.f.root + "/big/inner");
    key(VK_F2);
    ASSERT_TRUE(app.wait_for_chart("T:", 4)) << app.title();
    key(VK_LEFT, KC_ALT);  // inner is gone: back lands on big
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 2)) << app.title();
}

// Past the 32 entries whose slices keep hit regions, legend lines and keys still lead there.
TEST(Legend, AClickOnAnEntryWithoutAHitRegionOpensIt)
{
    MainApp app;
    ASSERT_TRUE(start_with_many(app)) << app.title();
    // Tall enough for all 41 legend lines.
    ASSERT_TRUE(win_test_desktop_resize(hwnd_frame, 1200, 900));
    set_path(Pfad_Anzeige, "T:\\many");
    DosPostEventSem(sem_torte);
    ASSERT_TRUE(app.wait_for_chart("T:\\many", 40)) << app.title();
    ASSERT_TRUE(app.pump_until([] { return shown_count() == 41; }));

    ShownEntry e;
    ASSERT_TRUE(shown_entry(35, &e));
    EXPECT_EQ(e.path, "T:\\many\\d35");
    LONG x = (e.line.xLeft + e.line.xRight) / 2, y = (e.line.yBottom + e.line.yTop) / 2;
    ASSERT_FALSE(on_a_slice(x, y));
    ASSERT_GT(e.line.yBottom, 0);
    win_test_click(hwnd_client, x, y, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\many\\d35", 1)) << app.title();

    key(VK_BACKSPACE);
    ASSERT_TRUE(app.wait_for_chart("T:\\many", 40)) << app.title();
    for (int k = 0; k < 38; k++)
        key(VK_DOWN);
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "d38, "); }))
        << selected_item();
    key(VK_NEWLINE);
    ASSERT_TRUE(app.wait_for_chart("T:\\many\\d38", 1)) << app.title();
}

// The pixels of a legend line's underline row that differ from the background: the
// selection's mark there.
long underline_pixels(MainApp& app, const RECTL& line)
{
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> px = app.settled_pixels(hwnd_client, &cx, &cy);
    long n = 0;
    for (LONG x = line.xLeft; x < line.xRight && x < cx; x++)
        n += (px[line.yBottom * cx + x] & 0xFFFFFF) != WindowSettings.Col_Background.load();
    return n;
}

// Past the last line the legend shows, Down walks on through the entries folded into the
// line for the rest, biggest first, down to the smallest: that line names the selected entry
// and carries the selection's mark, the screen readers' list reads the same, Up comes back,
// and Return opens the entry.
TEST(Legend, DownPastTheLastLineWalksTheFoldedEntriesAndReturnOpensOne)
{
    MainApp app;
    ASSERT_TRUE(start_with_many(app)) << app.title();
    ASSERT_TRUE(win_test_desktop_resize(hwnd_frame, 800, 330));
    ASSERT_TRUE(app.pump_until([] { return selected_entry == "T:\\many"; })) << selected_entry;
    key(VK_NEWLINE);
    ASSERT_TRUE(app.wait_for_chart("T:\\many", 40)) << app.title();
    ASSERT_TRUE(app.pump_until([] { return shown_total() == 41 && shown_count() > 2; }));
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "d00, "); }))
        << selected_item() << " / " << selected_entry;
    const LONG lines = shown_count();
    ASSERT_LT(lines, 30) << "the legend folds entries";
    char last[8], first[8], second[8];
    std::snprintf(last, sizeof last, "d%02ld", static_cast<long>(lines - 1));
    std::snprintf(first, sizeof first, "d%02ld", static_cast<long>(lines));
    std::snprintf(second, sizeof second, "d%02ld", static_cast<long>(lines + 1));
    ShownEntry above, fold;
    ASSERT_TRUE(shown_entry(lines - 1, &above));
    ASSERT_TRUE(shown_entry(lines, &fold));
    EXPECT_EQ(fold.path, std::string("T:\\many\\") + first);

    for (LONG k = 0; k < lines - 1; k++)
        key(VK_DOWN);
    ASSERT_TRUE(app.pump_until([&] {
        return starts_with(selected_item(), std::string(last) + ", ");
    })) << selected_item();
    EXPECT_GT(underline_pixels(app, above.line), 30);
    EXPECT_LT(underline_pixels(app, fold.line), 10);

    key(VK_DOWN);
    std::string rest = std::to_string(41 - lines) + " weitere, ";
    std::string named = "Nr. " + std::to_string(lines + 1) + " (";
    ASSERT_TRUE(app.pump_until([&] {
        std::string item = selected_item();
        return item.find(rest) != std::string::npos && item.find(named) != std::string::npos &&
               ends_with(item, std::string("): ") + first);
    })) << selected_item();
    EXPECT_EQ(chart_items().size(), static_cast<size_t>(lines + 1));
    EXPECT_EQ(chart_items().back(), selected_item());
    EXPECT_GT(underline_pixels(app, fold.line), 30);
    EXPECT_LT(underline_pixels(app, above.line), 10);

    key(VK_UP);
    ASSERT_TRUE(app.pump_until([&] {
        return starts_with(selected_item(), std::string(last) + ", ");
    })) << selected_item();
    // To the smallest entry, the directory's own files, and no further.
    for (int k = 0; k < 45; k++)
        key(VK_DOWN);
    ASSERT_TRUE(app.pump_until([] {
        std::string item = selected_item();
        return item.find("Nr. 41 (") != std::string::npos && ends_with(item, "): many");
    })) << selected_item();
    for (int k = 0; k < 41 - lines - 2; k++)
        key(VK_UP);
    ASSERT_TRUE(app.pump_until([&] {
        return selected_item().find(std::string("): ") + second) != std::string::npos;
    })) << selected_item();
    key(VK_NEWLINE);
    ASSERT_TRUE(app.wait_for_chart(std::string("T:\\many\\") + second, 1)) << app.title();
}

// The pointer on a slice or a legend line marks that entry, and the tool tip names it in full
// in German; beside the pie the tip goes.
TEST(Pointer, MarksTheEntryUnderItAndItsToolTipNamesItInFull)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    win_test_move(hwnd_client, p.x, p.y);
    ASSERT_TRUE(app.pump_until([] { return hover_entry == "T:\\big"; }));
    QWidget* w = chart_widget();
    ASSERT_NE(w, nullptr);
    std::string tip = w->toolTip().toStdString();
    std::string host = fs::canonical(app.f.root).string() + "/big";
    EXPECT_NE(tip.find(host), std::string::npos) << tip;
    for (const char* part : {"Dateigröße: ", "Belegt: ", "Verschnitt: ", "Dateien direkt darin: 2",
                             "darunter insgesamt: 3", "Anteil: "})
        EXPECT_NE(tip.find(part), std::string::npos) << part << " in " << tip;

    ShownEntry small;
    ASSERT_TRUE(shown_entry(2, &small));
    win_test_move(hwnd_client, small.line.xLeft + 2, (small.line.yBottom + small.line.yTop) / 2);
    ASSERT_TRUE(app.pump_until([] { return hover_entry == "T:\\small"; }));
    EXPECT_NE(w->toolTip().toStdString().find("/small"), std::string::npos);

    win_test_move(hwnd_client, client_width() - 3, 3);
    ASSERT_TRUE(app.pump_until([] { return hover_entry.empty(); }));
    EXPECT_TRUE(w->toolTip().isEmpty());
}

// The tool tip's figures in the user's language: 8.192 Bytes and 12,5 % in German (and under
// C), 8,192 bytes and 12.5 % in English.
TEST(Pointer, TheToolTipsFiguresFollowTheUsersLanguage)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    ShownEntry big, small;
    ASSERT_TRUE(shown_entry(0, &big));
    ASSERT_TRUE(shown_entry(2, &small));
    ASSERT_EQ(big.path, "T:\\big");
    ASSERT_GE(big.alloc, 1000u) << "no digit groups to see";
    const struct {
        const char* lang;
        char group, mark;
        const char* bytes;
        const char* share;
    } cases[] = {
        {"C.UTF-8", '.', ',', " Bytes)", "Anteil: "},
        {"en_US.UTF-8", ',', '.', " bytes)", "Share: "},
        {"de_DE.UTF-8", '.', ',', " Bytes)", "Anteil: "},
    };
    QWidget* w = chart_widget();
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        // Away and back, so the tip is made again.
        win_test_move(hwnd_client, small.line.xLeft + 2,
                      (small.line.yBottom + small.line.yTop) / 2);
        ASSERT_TRUE(app.pump_until([] { return hover_entry == "T:\\small"; }));
        win_test_move(hwnd_client, big.line.xLeft + 2, (big.line.yBottom + big.line.yTop) / 2);
        ASSERT_TRUE(app.pump_until([] { return hover_entry == "T:\\big"; }));
        std::string tip = w->toolTip().toStdString();
        std::string digits = std::to_string(big.alloc), grouped;
        for (size_t i = 0; i < digits.size(); i++) {
            if (i > 0 && (digits.size() - i) % 3 == 0) grouped += c.group;
            grouped += digits[i];
        }
        EXPECT_NE(tip.find("(" + grouped + c.bytes), std::string::npos) << grouped << " in " << tip;
        char share[32];
        std::snprintf(share, sizeof share, "%.1f %%", big.share);
        *std::strchr(share, '.') = c.mark;
        EXPECT_NE(tip.find(c.share + std::string(share)), std::string::npos)
            << share << " in " << tip;
    }
    setenv("LANG", "C.UTF-8", 1);
}

// A move of the selection or of the pointer repaints only their marks: the progress bar
// painted over the settled chart stays, the list for screen readers follows the selection, and
// the picture is the one a whole redraw gives.
TEST(Marks, AMoveRepaintsOnlyTheMarksAsAWholeRedrawWouldDrawThem)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "big, "); }));
    HPS ps = WinGetPS(hwnd_client);
    LONG bar = GpiQueryRGBColor(ps, 0, WindowSettings.Bar_Index1);
    WinReleasePS(ps);
    ASSERT_TRUE(app.show_bar(bar));

    key(VK_DOWN);
    key(VK_DOWN);
    ShownEntry own;
    ASSERT_TRUE(shown_entry(1, &own));
    win_test_move(hwnd_client, own.line.xLeft + 2, (own.line.yBottom + own.line.yTop) / 2);
    ASSERT_TRUE(app.pump_until([] { return starts_with(selected_item(), "small, "); }))
        << selected_item();
    ASSERT_TRUE(app.pump_until([] { return hover_entry == "T:"; }));
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> marked = app.settled_pixels(hwnd_client, &cx, &cy);
    EXPECT_EQ(win_test_pixel(hwnd_client, client_width() - 2, 1), bar) << "the whole chart drawn";

    DosPostEventSem(sem_torte);
    ASSERT_TRUE(
        app.pump_until([&] { return win_test_pixel(hwnd_client, client_width() - 2, 1) != bar; }));
    std::vector<uint32_t> whole = app.settled_pixels(hwnd_client, &cx, &cy);
    ASSERT_EQ(marked.size(), whole.size());
    // Above the bar, which only the whole redraw paints over.
    LONG differ = 0;
    for (LONG y = WindowSettings.Bar_Height; y < cy; y++)
        for (LONG x = 0; x < cx; x++)
            differ += marked[y * cx + x] != whole[y * cx + x];
    EXPECT_EQ(differ, 0);
}
