// The accessibility tree as a screen reader reads it through Qt's accessibility interface: the
// main window with its title bar, menu bar and menus, the chart as a list of its entries, and a
// dialog with its controls and notebook tabs.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMetaEnum>

#include <functional>
#include <string>

#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"

namespace {

std::string role_name(QAccessible::Role r)
{
    return QMetaEnum::fromType<QAccessible::Role>().valueToKey(r);
}

std::string name_of(QAccessibleInterface* i)
{
    return i->text(QAccessible::Name).toStdString();
}

// The tree below an interface, one "Role name" line per node, indented by depth.
std::string dump(QAccessibleInterface* i, int depth = 0)
{
    std::string out =
        std::string(depth * 2, ' ') + role_name(i->role()) + " \"" + name_of(i) + "\"\n";
    for (int k = 0; k < i->childCount() && depth < 8; k++)
        if (QAccessibleInterface* c = i->child(k)) out += dump(c, depth + 1);
    return out;
}

// The first node below `from` (breadth first) of the role whose name passes the test.
QAccessibleInterface* find(QAccessibleInterface* from, QAccessible::Role role,
                           const std::function<bool(const std::string&)>& name_ok = nullptr)
{
    std::vector<QAccessibleInterface*> todo{from};
    for (size_t at = 0; at < todo.size(); at++) {
        QAccessibleInterface* i = todo[at];
        if (i->role() == role && (!name_ok || name_ok(name_of(i)))) return i;
        for (int k = 0; k < i->childCount(); k++)
            if (QAccessibleInterface* c = i->child(k)) todo.push_back(c);
    }
    return nullptr;
}

QAccessibleInterface* named(QAccessibleInterface* from, QAccessible::Role role,
                            const std::string& name)
{
    return find(from, role, [&](const std::string& n) { return n == name; });
}

std::vector<std::string> child_names(QAccessibleInterface* i)
{
    std::vector<std::string> out;
    for (int k = 0; k < i->childCount(); k++)
        out.push_back(name_of(i->child(k)));
    return out;
}

QAccessibleInterface* app_root()
{
    return QAccessible::queryAccessibleInterface(qApp);
}

QAccessibleInterface* main_window()
{
    return find(app_root(), QAccessible::Window,
                [](const std::string& n) { return n.rfind("KARU3", 0) == 0; });
}

bool starts_with(const std::string& s, const std::string& prefix)
{
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

TEST(Accessibility, MainWindowReadsAsTitleBarMenuBarWithMenusAndItsKeys)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    QAccessibleInterface* win = main_window();
    ASSERT_NE(win, nullptr) << dump(app_root());
    EXPECT_EQ(name_of(win), app.title());

    // The title, which says the program's status, with the frame's buttons.
    QAccessibleInterface* title = find(win, QAccessible::StatusBar);
    ASSERT_NE(title, nullptr) << dump(win);
    EXPECT_EQ(name_of(title), app.title());
    std::vector<std::string> buttons = child_names(title);
    EXPECT_EQ(buttons.front(), "Systemmenü");
    EXPECT_EQ(buttons.back(), "Schließen");

    QAccessibleInterface* bar = find(win, QAccessible::MenuBar);
    ASSERT_NE(bar, nullptr) << dump(win);
    std::vector<std::string> top = child_names(bar);
    ASSERT_GE(top.size(), 4u) << dump(bar);
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 3),
              (std::vector<std::string>{"Datei", "Einlesen", "Info"}));
    // The drive items follow: T: is the fixture's drive.
    EXPECT_NE(std::find(top.begin(), top.end(), "T"), top.end()) << dump(bar);

    QAccessibleInterface* file = named(bar, QAccessible::MenuItem, "Datei");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->state().hasPopup);
    struct Item {
        const char* name;
        const char* keys;
    };
    std::vector<std::string> shown;
    for (int k = 0; k < file->childCount(); k++) {
        QAccessibleInterface* it = file->child(k);
        shown.push_back(name_of(it) + "|" + it->text(QAccessible::Accelerator).toStdString());
        EXPECT_EQ(it->parent(), file);
        EXPECT_EQ(file->indexOfChild(it), k);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Laufwerk|F5", "Pfad wählen|F6", "Größte Dateien|F7",
                                               "Dateitypen|F8", "Vergleichen mit ...|F9",
                                               "Drucken|F4", "Einstellungen|", "Ende|F3"}));
    // A command item is pressed through its action as a screen reader's user does.
    QAccessibleInterface* rescan = named(bar, QAccessible::MenuItem, "Einlesen");
    ASSERT_NE(rescan, nullptr);
    ASSERT_NE(rescan->actionInterface(), nullptr);
    EXPECT_EQ(rescan->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
}

// The chart reads as a list named by the directory, one item per legend line with name, size
// and share, biggest first; a click into an entry makes it the list of that directory.
TEST(Accessibility, ChartReadsAsAListOfItsEntries)
{
    MainApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    QAccessibleInterface* chart = nullptr;
    ASSERT_TRUE(app.pump_until([&] {
        chart = find(main_window(), QAccessible::List);
        return chart && chart->childCount() == 4;
    })) << dump(main_window());
    EXPECT_EQ(name_of(chart), "T:");
    std::vector<std::string> entries = child_names(chart);
    EXPECT_TRUE(starts_with(entries[0], "big, ")) << entries[0];
    EXPECT_TRUE(starts_with(entries[1], "T:, ")) << entries[1];
    EXPECT_TRUE(starts_with(entries[2], "small, ")) << entries[2];
    EXPECT_EQ(entries[3], "empty, 0B, 0%");
    for (const std::string& e : entries)
        EXPECT_EQ(e.back(), '%') << e;
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(chart->child(k)->role(), QAccessible::ListItem);
    // The selected entry (the biggest at first) is the list's focused item once the chart has
    // the focus.
    WinSetFocus(HWND_DESKTOP, hwnd_client);
    ASSERT_TRUE(app.pump_until([&] { return chart->focusChild() != nullptr; }));
    EXPECT_TRUE(starts_with(name_of(chart->focusChild()), "big, "));
    EXPECT_TRUE(chart->child(0)->state().selected);
    EXPECT_TRUE(chart->child(0)->state().focused);
    EXPECT_FALSE(chart->child(1)->state().selected);
    win_test_key(hwnd_client, VK_DOWN, 0, 0);
    ASSERT_TRUE(app.pump_until([&] { return chart->child(1)->state().focused; }));
    EXPECT_FALSE(chart->child(0)->state().selected);

    POINTL p;
    ASSERT_GT(app.count_color(BIG, &p), 0);
    win_test_click(hwnd_client, p.x, p.y, 1);
    ASSERT_TRUE(app.wait_for_chart("T:\\big", 3)) << app.title();
    ASSERT_TRUE(app.pump_until([&] { return name_of(chart) == "T:\\big"; })) << dump(chart);
    entries = child_names(chart);
    ASSERT_EQ(entries.size(), 2u) << dump(chart);
    EXPECT_TRUE(starts_with(entries[1], "inner, ") || starts_with(entries[0], "inner, "))
        << dump(chart);
    // An item of the list before stays valid only while its place is there.
    EXPECT_EQ(chart->childCount(), 2);
}

namespace {

struct SetupSeen {
    std::string tree;
    std::string dialog_name;
    std::vector<std::string> tabs;
    std::string selected_tab;
    std::string entry_name, combo_name;
    std::vector<std::string> checks, radios, pushes;
    bool done = false;
};

void read_setup(HWND dlg, ULONG, void* ctx)
{
    auto* s = static_cast<SetupSeen*>(ctx);
    win_test_process();
    QAccessibleInterface* d = find(app_root(), QAccessible::Dialog,
                                   [](const std::string& n) { return n == "KARU Setup"; });
    if (d) {
        s->tree = dump(d);
        s->dialog_name = name_of(d);
        if (QAccessibleInterface* list = find(d, QAccessible::PageTabList))
            for (int k = 0; k < list->childCount(); k++) {
                QAccessibleInterface* c = list->child(k);
                if (c->role() != QAccessible::PageTab) continue;
                s->tabs.push_back(name_of(c));
                if (c->state().selected) s->selected_tab = name_of(c);
            }
        if (QAccessibleInterface* e = find(d, QAccessible::EditableText))
            s->entry_name = name_of(e);
        if (QAccessibleInterface* c = find(d, QAccessible::ComboBox)) s->combo_name = name_of(c);
        std::vector<QAccessibleInterface*> todo{d};
        for (size_t at = 0; at < todo.size(); at++) {
            QAccessibleInterface* i = todo[at];
            if (i->role() == QAccessible::CheckBox) s->checks.push_back(name_of(i));
            if (i->role() == QAccessible::RadioButton) s->radios.push_back(name_of(i));
            if (i->role() == QAccessible::PushButton) s->pushes.push_back(name_of(i));
            for (int k = 0; k < i->childCount(); k++)
                todo.push_back(i->child(k));
        }
    }
    s->done = true;
    WinDismissDlg(dlg, DID_CANCEL);
}

}  // namespace

// The setup notebook: a dialog named by its title, its tabs as page tabs with the shown one
// selected, check boxes, radio buttons and buttons by their texts, the entry field by the text
// before it.
TEST(Accessibility, DialogReadsWithItsControlsAndNotebookTabs)
{
    MainApp app(0);
    ASSERT_TRUE(app.start());
    SetupSeen s;
    win_dlgtest_on_dialog(read_setup, &s);
    WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(ID_SETUP), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    ASSERT_TRUE(app.pump_until([&] { return s.done && win_dlgtest_active_dialog() == 0; }));
    win_dlgtest_on_dialog(nullptr, nullptr);

    EXPECT_EQ(s.dialog_name, "KARU Setup") << s.tree;
    ASSERT_GE(s.tabs.size(), 5u) << s.tree;
    EXPECT_FALSE(s.selected_tab.empty()) << s.tree;
    EXPECT_EQ(s.selected_tab, s.tabs.front()) << s.tree;
    auto has = [](const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
    };
    EXPECT_TRUE(has(s.checks, " Platte bei Programmstart sofort einlesen")) << s.tree;
    EXPECT_TRUE(has(s.checks, "Prozentanzeige")) << s.tree;
    EXPECT_EQ(s.radios, (std::vector<std::string>{"einspaltig", "zweispaltig", "dreispaltig"}))
        << s.tree;
    EXPECT_TRUE(has(s.pushes, "Sichern")) << s.tree;
    EXPECT_TRUE(has(s.pushes, "Abbruch")) << s.tree;
    EXPECT_EQ(s.entry_name, "Maximale Länge der Pfadanzeige in der Anzeige (0=keine Begrenzung)")
        << s.tree;
    EXPECT_FALSE(s.combo_name.empty()) << s.tree;
}
