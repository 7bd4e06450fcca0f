// Acting on an entry in the real window: the opener gets the Linux path as one argument, a
// trash or delete after "Ja" corrects the tree and the title at once, "Nein", --read-only and
// the start page's read-only box remove nothing; "Ausschließen" stores the entry's own pattern
// and takes it out of the tree; the keys and right clicks that open the entry's menu, the
// accelerators of "Eintrag", and the types view that offers none of them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <tuple>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "scan/exclude.h"
#include "scan/findings.h"
#include "scan/scan.h"
#include "scan/scan_private.h"
#include "settings/globalset.h"
#include "settings/setup.h"
#include "shell/globals.h"
#include "chart/shown.h"
#include "tests/gui/mainwin_app.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

// Starts the window on the fixture with the selection on its biggest entry, T:\big.
void start_on_big(MainApp& app)
{
    std::string data = app.f.work + "/../data";
    fs::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", 5)) << app.title();
    ASSERT_TRUE(app.pump_until([] { return selected_entry == "T:\\big"; }));
}

void command(USHORT id)
{
    WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(id), MPVOID);
}

// The figures a fresh scan of the drive gives now: bytes and allocation.
std::pair<uint64_t, uint64_t> scanned_now()
{
    DirNode* root = Pfad_Lesen("T:");
    std::pair<uint64_t, uint64_t> figures{root ? root->tree_bytes : 0, root ? root->tree_alloc : 0};
    free_tree(root);
    return figures;
}

// Starts the window on the fixture, its tree holding `files` files.
void start_on_drive(MainApp& app, int files)
{
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.wait_for_chart("T:", files)) << app.title();
}

// A fresh scan of the drive with the stored exclusions in force; null when it failed.
std::unique_ptr<DirTree> scanned_excluding()
{
    ExcludeScope excluded;
    DirNode* root = Pfad_Lesen("T:");
    return root ? std::make_unique<DirTree>(root) : nullptr;
}

// Every node of both trees, names and figures, in the same order.
void expect_same_tree(const DirNode* a, const DirNode* b, const std::string& path)
{
    EXPECT_STREQ(a->name, b->name) << path;
    EXPECT_EQ(a->own_alloc, b->own_alloc) << path;
    EXPECT_EQ(a->own_bytes, b->own_bytes) << path;
    EXPECT_EQ(a->tree_alloc, b->tree_alloc) << path;
    EXPECT_EQ(a->tree_bytes, b->tree_bytes) << path;
    EXPECT_EQ(a->own_files, b->own_files) << path;
    EXPECT_EQ(a->tree_files, b->tree_files) << path;
    ASSERT_EQ(a->child_count, b->child_count) << path;
    for (uint32_t i = 0; i < a->child_count; ++i)
        expect_same_tree(&a->children[i], &b->children[i], path + "\\" + a->children[i].name);
}

// The stored exclusions as the profile file holds them.
std::vector<std::string> stored_patterns(const std::string& ini)
{
    std::string value;
    if (!get_profile(ini, "Global", "Exclude", &value)) return {};
    return unpack_patterns(value.data(), value.size());
}

// Whether the removal items are in the bar's "Eintrag" and in the entry's popup menu, as
// Shift+F10 opens it; the popup is closed again.
struct RemovalItems {
    bool bar_trash, bar_delete, popup_trash, popup_delete;
    bool operator==(const RemovalItems&) const = default;
};

RemovalItems removal_items_shown(MainApp& app)
{
    HWND bar = WinWindowFromID(hwnd_frame, FID_MENU);
    MENUITEM entry{}, item{};
    WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(IDM_ENTRY, FALSE), MPFROMP(&entry));
    auto in_bar = [&](USHORT id) {
        return entry.hwndSubMenu &&
               WinSendMsg(entry.hwndSubMenu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    };
    RemovalItems shown{in_bar(ID_ENTRY_TRASH), in_bar(ID_ENTRY_DELETE), false, false};
    // No line is left at the end of the menu when the removal items went.
    LONG count = LONGFROMMR(WinSendMsg(entry.hwndSubMenu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    USHORT last = SHORT1FROMMR(
        WinSendMsg(entry.hwndSubMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(count - 1), MPVOID));
    EXPECT_NE(last, ID_SEPARATOR) << "a line ends Eintrag";
    RECTL r;
    EXPECT_TRUE(win_test_key(hwnd_client, VK_F10, 0, KC_SHIFT));
    EXPECT_TRUE(app.pump_until([&] { return win_test_popup(&r) != 0; })) << "no entry popup";
    shown.popup_trash = win_test_popup_item_rect(ID_ENTRY_TRASH, &r);
    shown.popup_delete = win_test_popup_item_rect(ID_ENTRY_DELETE, &r);
    EXPECT_TRUE(win_test_popup_item_rect(ID_ENTRY_COPY, &r)) << "the popup is the entry's";
    EXPECT_TRUE(win_test_key(0, VK_ESC, 0, 0));
    EXPECT_TRUE(app.pump_until([&] { return win_test_popup(&r) == 0; })) << "Esc closes it";
    return shown;
}

// Opens the setup notebook from the main window, clicks the start page's read-only box when
// `click_box`, and ends it with "Sichern"; the box's state as the notebook opened.
ULONG save_setup_through_the_dialog(MainApp& app, bool click_box)
{
    struct Run {
        bool click_box;
        ULONG shown = 2;
        int calls = 0;
    } run{click_box};
    win_dlgtest_on_dialog(
        [](HWND dlg, ULONG, void* ctx) {
            auto* r = static_cast<Run*>(ctx);
            r->calls++;
            HWND box = WinWindowFromID(setup_pages[SETUP_START_PAGE], ID_READ_ONLY);
            r->shown = LONGFROMMR(WinSendMsg(box, BM_QUERYCHECK, MPVOID, MPVOID));
            EXPECT_TRUE(win_dlgtest_visible(box)) << "the box is on the start page";
            RECTL rect;
            if (r->click_box && WinQueryWindowRect(box, &rect))
                EXPECT_TRUE(win_test_click(box, rect.xRight / 2, rect.yTop / 2, 1));
            win_test_process();
            HWND ok = WinWindowFromID(dlg, DID_OK);
            if (WinQueryWindowRect(ok, &rect))
                EXPECT_TRUE(win_test_click(ok, rect.xRight / 2, rect.yTop / 2, 1));
            win_test_process();
        },
        &run);
    WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(ID_SETUP), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    app.pump_until([&] { return run.calls > 0 && win_dlgtest_active_dialog() == 0; }, 5000);
    win_dlgtest_on_dialog(nullptr, nullptr);
    EXPECT_EQ(run.calls, 1);
    return run.shown;
}

std::string stored_read_only(MainApp& app)
{
    std::string value = "(none)";
    get_profile(app.f.ini, "Global", "Read_Only", &value);
    return value;
}

// Runs "Größte Dateien" (F7) from the window with `script` acting on it from inside its loop;
// the script's end closes it with Esc.
void in_largest_files(MainApp& app, std::function<void(HWND dlg, HWND list)> script)
{
    struct Run {
        std::function<void(HWND, HWND)> script;
        bool ran = false;
    } run{std::move(script)};
    win_dlgtest_on_dialog(
        [](HWND dlg, ULONG id, void* ctx) {
            auto* r = static_cast<Run*>(ctx);
            if (id != DLG_LARGEST) return;
            r->ran = true;
            r->script(dlg, WinWindowFromID(dlg, ID_LARGEST_LIST));
            win_dlgtest_key(WinWindowFromID(dlg, ID_LARGEST_LIST), VK_ESC, 0);
            win_test_process();
            if (win_dlgtest_active_dialog() == dlg) WinDismissDlg(dlg, 0);
        },
        &run);
    command(ID_LARGEST);
    EXPECT_TRUE(app.pump_until([&] { return run.ran && win_dlgtest_active_dialog() == 0; }));
    win_dlgtest_on_dialog(nullptr, nullptr);
}

// The text of line `i` of a list.
std::string line_of(HWND list, LONG i)
{
    char text[1024] = "";
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    return text;
}

// Pumps until `done` or a while has passed, inside a dialog's loop.
bool settle_until(const std::function<bool()>& done, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        win_test_process_for(20);
    }
    return done();
}

// The findings equal those of a fresh scan: the largest by name, place and size, the types'
// sums (unless a directory went: its files' types are not kept); each file's directory is the
// node of its path in the findings' tree, the one shown.
void expect_findings_of_a_fresh_scan(bool with_types = true)
{
    std::shared_ptr<const ScanFindings> now = load_findings();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->tree, tree_root.load());
    std::shared_ptr<ScanFindings> fresh;
    std::shared_ptr<const DirTree> tree;
    {
        ExcludeScope excluded;
        FindingsScope finding;
        DirNode* root = Pfad_Lesen("T:");
        ASSERT_TRUE(root);
        tree = std::make_shared<DirTree>(root);
        fresh = finding.take(tree);
    }
    expect_same_tree(now->tree->root, tree->root, "T:");
    ASSERT_EQ(now->largest.size(), fresh->largest.size());
    for (size_t i = 0; i < fresh->largest.size(); ++i) {
        const LargeFile &a = now->largest[i], &b = fresh->largest[i];
        EXPECT_EQ(a.dir_path + "\\" + a.name, b.dir_path + "\\" + b.name);
        EXPECT_EQ(a.bytes, b.bytes) << b.name;
        EXPECT_EQ(a.alloc, b.alloc) << b.name;
        EXPECT_EQ(a.dir, find_node(a.dir_path.c_str(), now->tree->root, nullptr)) << a.dir_path;
    }
    if (!with_types) return;
    ASSERT_EQ(now->types.size(), fresh->types.size());
    for (size_t i = 0; i < fresh->types.size(); ++i) {
        EXPECT_EQ(now->types[i].extension, fresh->types[i].extension);
        EXPECT_EQ(now->types[i].bytes, fresh->types[i].bytes) << fresh->types[i].extension;
        EXPECT_EQ(now->types[i].alloc, fresh->types[i].alloc) << fresh->types[i].extension;
        EXPECT_EQ(now->types[i].files, fresh->types[i].files) << fresh->types[i].extension;
    }
}

// The last message box: text, caption and style.
struct Box {
    std::string text, caption;
    ULONG style = 0;
};
Box last_box()
{
    char text[4096] = "", caption[128] = "", buttons[128] = "";
    Box b;
    if (win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &b.style, buttons,
                             sizeof buttons)) {
        b.text = text;
        b.caption = caption;
    }
    return b;
}

}  // namespace

// The start page's box: stored in "Global", read back as start-up reads it and shown by the
// next notebook; while it is on, the removal items are gone from both menus and Entf removes
// nothing; --read-only takes them away for the run alone and never reaches the profile.
class ReadOnlyBox : public ::testing::TestWithParam<bool> {};

TEST_P(ReadOnlyBox, IsStoredAndTakesRemovalOutOfBothMenus)
{
    const RemovalItems all{true, true, true, true}, none{false, false, false, false};
    const std::string on("\x01\x00", 2), off("\x00\x00", 2);
    bool run_read_only = GetParam();
    const RemovalItems at_start = run_read_only ? none : all;
    MainApp app;
    Read_Only = run_read_only;
    start_on_big(app);
    EXPECT_EQ(stored_read_only(app), "(none)") << "an old profile has no such key";
    EXPECT_TRUE(removal_items_shown(app) == at_start);

    EXPECT_EQ(save_setup_through_the_dialog(app, true), 0u);
    EXPECT_EQ(stored_read_only(app), on);
    EXPECT_EQ(Read_Only.load(), run_read_only ? 1 : 0) << "the run's switch stays as given";
    EXPECT_TRUE(removal_items_shown(app) == none);
    win_test_answer_msgbox(MBID_YES);
    ASSERT_TRUE(win_test_key(hwnd_client, VK_DELETE, 0, 0));
    app.pump_until([] { return false; }, 300);
    EXPECT_TRUE(fs::exists(app.f.root + "/big"));

    // Start-up's reading takes it from the profile; the next notebook shows it, and a click
    // takes it off again.
    Read_Only_Box = 0;
    load_global_settings();
    EXPECT_EQ(Read_Only_Box.load(), 1);
    EXPECT_EQ(save_setup_through_the_dialog(app, true), 1u);
    EXPECT_EQ(stored_read_only(app), off);
    EXPECT_TRUE(removal_items_shown(app) == at_start);
}
INSTANTIATE_TEST_SUITE_P(EntryCommands, ReadOnlyBox, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WithReadOnlyOption" : "Alone");
                         });

TEST(EntryCommands, TheOpenerGetsTheLinuxPathAsOneArgument)
{
    MainApp app;
    // A stand-in opener that writes down its arguments, one a line.
    std::string bin = app.f.work + "/../bin", out = app.f.work + "/../opened";
    fs::create_directories(bin);
    write_text(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + out +
                                      ".part && mv " + out + ".part " + out + "\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    fs::create_directories(app.f.root + "/big/a dir; $(touch gotcha)");
    start_on_big(app);
    command(ID_ENTRY_FILES);
    ASSERT_TRUE(app.pump_until([&] { return fs::exists(out); }));
    EXPECT_EQ(read_file(out), "[" + app.f.root + "/big]\n");
    EXPECT_FALSE(fs::exists(app.f.work + "/gotcha"));
}

TEST(EntryCommands, TrashAfterYesTakesTheEntryOutOfTheTreeAtOnce)
{
    MainApp app;
    start_on_big(app);
    uint64_t before = tree_root.load()->root->tree_bytes;
    win_test_answer_msgbox(MBID_YES);
    command(ID_ENTRY_TRASH);
    ASSERT_TRUE(app.pump_until([&] { return !fs::exists(app.f.root + "/big"); }));
    ASSERT_TRUE(
        app.pump_until([] { return !find_node("T:\\big", tree_root.load()->root, nullptr); }));
    char text[512], caption[64], buttons[64];
    ULONG style = 0;
    ASSERT_TRUE(win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style, buttons,
                                     sizeof buttons));
    EXPECT_NE(std::string(text).find(app.f.root + "/big"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("Dateien"), std::string::npos) << text;
    EXPECT_TRUE(style & MB_DEFBUTTON2) << "the default answer is No";
    std::string data = app.f.work + "/../data/Trash";
    EXPECT_TRUE(fs::is_directory(data + "/files/big"));
    EXPECT_NE(read_file(data + "/info/big.trashinfo").find("Path="), std::string::npos);
    // The ancestors' figures are a fresh scan's, and the title follows them.
    auto [bytes, alloc] = scanned_now();
    EXPECT_LT(bytes, before);
    EXPECT_EQ(tree_root.load()->root->tree_bytes, bytes);
    EXPECT_EQ(tree_root.load()->root->tree_alloc, alloc);
    EXPECT_TRUE(app.pump_until([&] { return title_bytes == alloc; })) << app.title();
    // The largest files ("Größte Dateien") hold none of it any more, the others still.
    std::shared_ptr<const ScanFindings> found = load_findings();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tree, tree_root.load());
    ASSERT_FALSE(found->largest.empty());
    for (const LargeFile& file : found->largest)
        EXPECT_EQ(file.dir_path.rfind("T:\\big", 0), std::string::npos) << file.name;
}

TEST(EntryCommands, DeleteAfterNoRemovesNothing)
{
    MainApp app;
    start_on_big(app);
    win_test_answer_msgbox(MBID_NO);
    command(ID_ENTRY_DELETE);
    ASSERT_TRUE(app.pump_until([] {
        char text[512], caption[64], buttons[64];
        ULONG style = 0;
        return win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style, buttons,
                                    sizeof buttons) &&
               std::string(caption) == "Endgültig löschen";
    }));
    app.pump_until([] { return false; }, 300);
    EXPECT_TRUE(fs::exists(app.f.root + "/big"));
    EXPECT_TRUE(find_node("T:\\big", tree_root.load()->root, nullptr));
}

// The question names the entry, its bytes and files in the user's language; No keeps it.
TEST(EntryCommands, TheQuestionBeforeARemovalIsInTheUsersLanguage)
{
    const struct {
        const char* lang;
        USHORT command;
        const char* caption;
        const char* asks;
    } cases[] = {
        {"C.UTF-8", ID_ENTRY_DELETE, "Endgültig löschen", " Dateien\n\nEndgültig löschen? "},
        {"en_US.UTF-8", ID_ENTRY_DELETE, "Delete for good", " files\n\nDelete for good? "},
        {"C.UTF-8", ID_ENTRY_TRASH, "In den Papierkorb", " Dateien\n\nIn den Papierkorb?"},
        {"en_US.UTF-8", ID_ENTRY_TRASH, "Move to trash", " files\n\nMove to the trash?"},
    };
    MainApp app;
    start_on_big(app);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.caption);
        setenv("LANG", c.lang, 1);
        win_test_answer_msgbox(MBID_NO);
        command(c.command);
        std::string text, caption;
        ASSERT_TRUE(app.pump_until([&] {
            char t[512], cap[64], buttons[64];
            ULONG style = 0;
            if (!win_test_last_msgbox(t, sizeof t, cap, sizeof cap, &style, buttons,
                                      sizeof buttons))
                return false;
            text = t;
            caption = cap;
            return caption == c.caption;  // the box before has another caption
        })) << caption;
        EXPECT_EQ(text.rfind(app.f.root + "/big\n", 0), 0u) << text;
        EXPECT_NE(text.find(c.asks), std::string::npos) << text;
        EXPECT_TRUE(fs::exists(app.f.root + "/big"));
    }
    setenv("LANG", "C.UTF-8", 1);
    app.finish();
}

TEST(EntryCommands, ReadOnlyRemovesNothingAndAsksNothing)
{
    MainApp app;
    Read_Only = 1;  // as --read-only sets it
    start_on_big(app);
    win_test_answer_msgbox(MBID_YES);
    command(ID_ENTRY_DELETE);
    command(ID_ENTRY_TRASH);
    app.pump_until([] { return false; }, 500);
    EXPECT_TRUE(fs::exists(app.f.root + "/big"));
    char text[512], caption[64], buttons[64];
    ULONG style = 0;
    EXPECT_FALSE(win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style, buttons,
                                      sizeof buttons));
}

namespace {

// What a way into the menus leads to: the entry's popup for a path, the window's popup, a scan.
enum class Leads { EntryMenu, WindowMenu, Scan };

struct WayIn {
    const char* what;
    USHORT mousing_scan;  // Mousing_Scan_yes
    std::function<bool(MainApp&)> act;
    Leads leads;
    const char* entry;  // for the entry's popup: the entry below the drive, as its menu acts on it
};

bool right_click_on(MainApp& app, uint32_t colour)
{
    POINTL p;
    if (app.count_color(colour, &p) <= 0) return false;
    return win_test_click(hwnd_client, p.x, p.y, 2);
}

bool right_click_on_legend_line(const char* path)
{
    ShownEntry e;
    if (!shown_entry(shown_index(path), &e)) return false;
    LONG x = (e.line.xLeft + e.line.xRight) / 2, y = (e.line.yBottom + e.line.yTop) / 2;
    EXPECT_FALSE(on_a_slice(x, y));
    return win_test_click(hwnd_client, x, y, 2);
}

std::string clipboard(void)
{
    char text[4096] = "";
    WinQueryClipboardText(text, sizeof text);
    return text;
}

}  // namespace

class WaysIn : public ::testing::TestWithParam<WayIn> {};

// The Menu key and Shift+F10 open the entry's popup for the selection; with scanning by the
// right button switched off a right click on a slice or a legend line opens it for that entry,
// elsewhere the window's popup; with it on the right button scans. The entry's menu is known
// by "Pfad kopieren", chosen: the clipboard names the entry it was opened for.
TEST_P(WaysIn, LeadToTheirMenu)
{
    const WayIn& c = GetParam();
    MainApp app;
    put_profile(app.f.ini, "Global", "Mousing_Scan_yes", &c.mousing_scan, 2);
    start_on_big(app);
    WinSetClipboardText("before");
    const DirTree* first = tree_root.load().get();
    ASSERT_TRUE(c.act(app));
    RECTL r;
    if (c.leads == Leads::Scan) {
        EXPECT_TRUE(app.pump_until([&] { return tree_root.load().get() != first; }));
        EXPECT_EQ(win_test_popup(&r), 0u);
        return;
    }
    ASSERT_TRUE(app.pump_until([&] { return win_test_popup(&r) != 0; })) << "no popup";
    if (c.leads == Leads::WindowMenu) {
        EXPECT_TRUE(win_test_popup_item_rect(IDM_POPUP_MORE, &r));
        EXPECT_FALSE(win_test_popup_item_rect(ID_ENTRY_COPY, &r));
        return;
    }
    EXPECT_FALSE(win_test_popup_item_rect(IDM_POPUP_MORE, &r));
    ASSERT_TRUE(win_test_popup_choose(ID_ENTRY_COPY));
    EXPECT_TRUE(app.pump_until([] { return clipboard() != "before"; }));
    EXPECT_EQ(clipboard(), app.f.root + c.entry);
    EXPECT_EQ(tree_root.load().get(), first) << "nothing scanned";
}

INSTANTIATE_TEST_SUITE_P(
    EntryCommands, WaysIn,
    ::testing::Values(
        WayIn{"Menu key", 1,
              [](MainApp&) { return win_test_key(hwnd_client, VK_CONTEXTMENU, 0, 0); },
              Leads::EntryMenu, "/big"},
        WayIn{"Shift F10", 1,
              [](MainApp&) { return win_test_key(hwnd_client, VK_F10, 0, KC_SHIFT); },
              Leads::EntryMenu, "/big"},
        WayIn{"right click on a slice", 0, [](MainApp& a) { return right_click_on(a, SMALL); },
              Leads::EntryMenu, "/small"},
        WayIn{"right click on a legend line", 0,
              [](MainApp&) { return right_click_on_legend_line("T:\\small"); }, Leads::EntryMenu,
              "/small"},
        WayIn{"right click beside the pie", 0,
              [](MainApp&) {
                  return win_test_click(hwnd_client, client_width() - 3, client_height() - 3, 2);
              },
              Leads::WindowMenu, ""},
        WayIn{"right click on a slice scanning", 1,
              [](MainApp& a) { return right_click_on(a, SMALL); }, Leads::Scan, ""}),
    CaseName<::testing::TestParamInfo<WayIn>>());

namespace {

// An accelerator of the menu "Eintrag" on the selection (T:\big) and what it leaves behind.
struct EntryKey {
    const char* what;
    ULONG vk, ch, kc;
    ULONG answer;  // the question's answer, where one is asked
    std::function<void(MainApp&)> before_start, before_key;
    std::function<bool(MainApp&)> done;  // what the key has done, once it holds
};

std::string opener_out(MainApp& app)
{
    return app.f.work + "/../opened";
}

void put_stand_in_opener(MainApp& app)
{
    std::string bin = app.f.work + "/../bin", out = opener_out(app);
    fs::create_directories(bin);
    write_text(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + out +
                                      ".part && mv " + out + ".part " + out + "\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
}

// The cases of the tables name themselves by their `what` in the tests' output.
void PrintTo(const WayIn& c, std::ostream* os)
{
    *os << c.what;
}
void PrintTo(const EntryKey& c, std::ostream* os)
{
    *os << c.what;
}

// The last question's caption, "" without one.
std::string asked(void)
{
    char text[512], caption[64], buttons[64];
    ULONG style = 0;
    if (!win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style, buttons,
                              sizeof buttons))
        return "";
    EXPECT_TRUE(style & MB_DEFBUTTON2) << caption << ": the default answer is No";
    return caption;
}

uint64_t files_below_big(void)
{
    const DirNode* node = find_node("T:\\big", tree_root.load()->root, nullptr);
    return node ? node->tree_files : 0;
}

}  // namespace

class EntryKeys : public ::testing::TestWithParam<EntryKey> {};

TEST_P(EntryKeys, ActOnTheSelectedEntry)
{
    const EntryKey& c = GetParam();
    MainApp app;
    if (c.before_start) c.before_start(app);
    start_on_big(app);
    if (c.before_key) c.before_key(app);
    if (c.answer) win_test_answer_msgbox(c.answer);
    WinSetClipboardText("before");
    ASSERT_TRUE(win_test_key(hwnd_client, c.vk, c.ch, c.kc));
    EXPECT_TRUE(app.pump_until([&] { return c.done(app); })) << c.what;
    // A question answered "Nein" leaves the disk and the tree as they were.
    if (c.answer == MBID_NO) {
        app.pump_until([] { return false; }, 300);
        EXPECT_TRUE(fs::exists(app.f.root + "/big/inner/c.bin"));
        EXPECT_TRUE(find_node("T:\\big", tree_root.load()->root, nullptr));
        EXPECT_FALSE(fs::exists(app.f.work + "/../data/Trash/files/big"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EntryCommands, EntryKeys,
    ::testing::Values(
        EntryKey{"Ctrl Shift O", 0, 'O', KC_CTRL | KC_SHIFT, 0, put_stand_in_opener, nullptr,
                 [](MainApp& a) {
                     return fs::exists(opener_out(a)) &&
                            read_file(opener_out(a)) == "[" + a.f.root + "/big]\n";
                 }},
        EntryKey{"Ctrl C", 0, 'c', KC_CTRL, 0, nullptr, nullptr,
                 [](MainApp& a) { return clipboard() == a.f.root + "/big"; }},
        // Ctrl+R measures the shown directory again: a file added since the scan shows.
        EntryKey{"Ctrl R", 0, 'r', KC_CTRL, 0, nullptr,
                 [](MainApp& a) {
                     EXPECT_EQ(files_below_big(), 3u);
                     write_text(a.f.root + "/big/added.bin", std::string(5000, 'x'));
                 },
                 [](MainApp&) { return files_below_big() == 4; }},
        EntryKey{"Entf answered No", VK_DELETE, 0, 0, MBID_NO, nullptr, nullptr,
                 [](MainApp&) { return asked() == "In den Papierkorb"; }},
        EntryKey{"Shift Entf answered No", VK_DELETE, 0, KC_SHIFT, MBID_NO, nullptr, nullptr,
                 [](MainApp&) { return asked() == "Endgültig löschen"; }}),
    CaseName<::testing::TestParamInfo<EntryKey>>());

// The types view ("Als Torte") shows file types, no paths: a right click on a type's slice
// opens the window's popup, "Eintrag" is greyed, and its keys act on nothing.
TEST(EntryCommands, TheTypesViewOffersNone)
{
    MainApp app;
    USHORT no_scan = 0;
    put_profile(app.f.ini, "Global", "Mousing_Scan_yes", &no_scan, 2);
    start_on_big(app);
    HWND bar = WinWindowFromID(hwnd_frame, FID_MENU);
    auto greyed = [&] {
        return LONGFROMMR(WinSendMsg(bar, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_ENTRY, FALSE),
                                     MPFROMSHORT(MIA_DISABLED))) != 0;
    };
    EXPECT_FALSE(greyed());
    Typen_Ansicht = 1;  // what "Als Torte" in the "Dateitypen" dialog sets
    DosPostEventSem(sem_torte);
    ASSERT_TRUE(app.pump_until([] { return shown_directory() == "Dateitypen des Laufwerks"; }));
    EXPECT_TRUE(app.pump_until(greyed)) << "Eintrag stays usable in the types view";

    WinSetClipboardText("before");
    std::string trash = app.f.work + "/../data/Trash";
    win_test_answer_msgbox(MBID_YES);
    for (auto [vk, ch, kc] : {std::tuple<ULONG, ULONG, ULONG>{0, 'c', KC_CTRL},
                              {VK_DELETE, 0, 0},
                              {VK_F10, 0, KC_SHIFT},
                              {VK_CONTEXTMENU, 0, 0}})
        ASSERT_TRUE(win_test_key(hwnd_client, vk, ch, kc));
    RECTL r;
    app.pump_until([] { return false; }, 300);
    EXPECT_EQ(win_test_popup(&r), 0u);
    EXPECT_EQ(clipboard(), "before");
    EXPECT_TRUE(fs::exists(app.f.root + "/big"));
    EXPECT_EQ(asked(), "");

    ASSERT_TRUE(right_click_on(app, test_slice_colors[0]));
    ASSERT_TRUE(app.pump_until([&] { return win_test_popup(&r) != 0; })) << "no popup";
    EXPECT_TRUE(win_test_popup_item_rect(IDM_POPUP_MORE, &r));
    EXPECT_FALSE(win_test_popup_item_rect(ID_ENTRY_COPY, &r));
    EXPECT_TRUE(win_test_key(0, VK_ESC, 0, 0));

    // Back in the directory's chart the menu is whole again.
    ASSERT_TRUE(win_test_key(hwnd_client, VK_HOME, 0, 0));
    ASSERT_TRUE(app.pump_until([] { return shown_directory() == "T:"; }));
    EXPECT_TRUE(app.pump_until([&] { return !greyed(); }));
}

TEST(EntryCommands, ExcludeTakesTheEntryOutAsAScanWithItsPatternWouldAndStoresThePattern)
{
    MainApp app;
    start_on_big(app);
    uint64_t on_disk_before = fs::file_size(app.f.root + "/big/a.bin");
    command(ID_ENTRY_EXCLUDE);
    ASSERT_TRUE(
        app.pump_until([] { return !find_node("T:\\big", tree_root.load()->root, nullptr); }));
    // Nothing on the disk changed.
    EXPECT_EQ(fs::file_size(app.f.root + "/big/a.bin"), on_disk_before);
    std::unique_ptr<DirTree> fresh = scanned_excluding();
    ASSERT_TRUE(fresh);
    expect_same_tree(tree_root.load()->root, fresh->root, "T:");
    // Its files left the largest files too.
    expect_findings_of_a_fresh_scan(false);
    // big and inner with a.bin, b.bin and c.bin went.
    EXPECT_EQ(left_out_dirs, 2u);
    EXPECT_EQ(left_out_files, 3u);
    EXPECT_TRUE(app.pump_until([&] {
        return app.title().find("(ausgelassen: 2 Verz., 3 Dateien)") != std::string::npos;
    })) << app.title();
    app.finish();
    EXPECT_EQ(stored_patterns(app.f.ini), std::vector<std::string>{"/big"});
}

TEST(EntryCommands, ExcludeOfANameWithGlobCharactersLeavesOutOnlyThatName)
{
    // Each name beside one that its pattern would match were its glob characters not escaped.
    struct Case {
        const char* name;
        const char* look_alike;
    };
    const Case cases[] = {
        {"a*b", "aXXb"},
        {"c[1]d", "c1d"},
        {"e?f", "eXf"},
        {"g\\h", "gh"},
    };
    MainApp app;
    for (const Case& c : cases)
        for (const char* name : {c.name, c.look_alike}) {
            fs::create_directories(app.f.root + "/big/" + name);
            write_text(app.f.root + "/big/" + name + "/f.txt", name);
        }
    start_on_drive(app, 5 + 8);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        std::string entry;
        {
            std::shared_ptr<const DirTree> tree = tree_root.load();
            const DirNode* b = find_node("T:\\big", tree->root, nullptr);
            ASSERT_TRUE(b);
            for (uint32_t i = 0; i < b->child_count; ++i) {
                std::string host(4096, '\0');
                std::string program = std::string("T:\\big\\") + b->children[i].name;
                ASSERT_EQ(DosQueryHostName(program.c_str(), &host[0], (ULONG)host.size()),
                          NO_ERROR);
                if (host.c_str() == app.f.root + "/big/" + c.name) entry = program;
            }
        }
        ASSERT_FALSE(entry.empty()) << c.name;
        selected_entry = entry;
        command(ID_ENTRY_EXCLUDE);
        ASSERT_TRUE(app.pump_until([&] {
            return !find_node(entry.c_str(), tree_root.load()->root, nullptr);
        })) << c.name;
        expected.push_back(exclusion_for(entry));
    }
    // The look-alikes stay, and a scan with the stored patterns agrees node by node.
    std::unique_ptr<DirTree> fresh = scanned_excluding();
    ASSERT_TRUE(fresh);
    const DirNode* big = find_node("T:\\big", fresh->root, nullptr);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->child_count, 1u + 4u);  // inner and the four look-alikes
    expect_same_tree(tree_root.load()->root, fresh->root, "T:");
    EXPECT_EQ(left_out_dirs, 4u);
    EXPECT_EQ(left_out_files, 4u);
    app.finish();
    EXPECT_EQ(stored_patterns(app.f.ini), expected);
    EXPECT_EQ(expected[0], "/big/a\\*b");
    EXPECT_EQ(expected[1], "/big/c\\[1\\]d");
}

TEST(EntryCommands, ExcludeStaysUnderReadOnlyAndLeavesTheDriveRootAlone)
{
    MainApp app;
    Read_Only = 1;  // as --read-only sets it: nothing is removed, an exclusion touches no disk
    start_on_big(app);
    selected_entry = "T:";
    command(ID_ENTRY_EXCLUDE);
    app.pump_until([] { return false; }, 300);
    EXPECT_EQ(tree_root.load()->root->child_count, 3u);
    selected_entry = "T:\\small";
    command(ID_ENTRY_EXCLUDE);
    ASSERT_TRUE(
        app.pump_until([] { return !find_node("T:\\small", tree_root.load()->root, nullptr); }));
    EXPECT_TRUE(fs::exists(app.f.root + "/small/d.bin"));
    app.finish();
    Read_Only = 0;
    EXPECT_EQ(stored_patterns(app.f.ini), std::vector<std::string>{"/small"});
}

TEST(LargestFileCommands, TrashAndDeleteOfAFileCorrectTheTreeAndTheFindingsAsAFreshScan)
{
    // The biggest file of the fixture is big/a.bin; each way of asking reaches it.
    struct Case {
        const char* what;
        bool for_good;
        std::function<void(HWND dlg, HWND list)> ask;
    };
    const Case cases[] = {
        {"the Delete key", false, [](HWND, HWND list) { win_dlgtest_key(list, VK_DELETE, 0); }},
        {"Shift+Delete", true, [](HWND, HWND list) { win_dlgtest_key(list, VK_DELETE, KC_SHIFT); }},
        {"the right button's menu", true,
         [](HWND, HWND list) {
             RECTL r;
             ASSERT_TRUE(win_dlgtest_item_rect(list, 0, &r));
             ASSERT_TRUE(
                 win_test_click(list, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, 2));
             ASSERT_TRUE(settle_until([] { return win_test_popup(nullptr) != 0; }));
             ASSERT_TRUE(win_test_popup_choose(ID_ENTRY_DELETE));
         }},
        {"the menu key's menu", false,
         [](HWND, HWND list) {
             win_dlgtest_key(list, VK_CONTEXTMENU, 0);
             ASSERT_TRUE(settle_until([] { return win_test_popup(nullptr) != 0; }));
             ASSERT_TRUE(win_test_popup_choose(ID_ENTRY_TRASH));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainApp app;
        start_on_big(app);
        std::string file = app.f.root + "/big/a.bin", trash = app.f.work + "/../data/Trash";
        fs::remove_all(trash);  // an earlier case's
        std::string first, after;
        win_test_answer_msgbox(MBID_YES);
        in_largest_files(app, [&](HWND dlg, HWND list) {
            first = line_of(list, 0);
            c.ask(dlg, list);
            settle_until([&] { return !fs::exists(file) && line_of(list, 0) != first; });
            after = line_of(list, 0);
        });
        EXPECT_FALSE(fs::exists(file));
        EXPECT_NE(first.find("a.bin"), std::string::npos) << first;
        EXPECT_EQ(after.find("a.bin"), std::string::npos) << after;
        // The question names the file and its size; No is its default.
        Box b = last_box();
        EXPECT_NE(b.text.find(file), std::string::npos) << b.text;
        EXPECT_NE(b.text.find("150000 Bytes"), std::string::npos) << b.text;
        EXPECT_EQ(b.caption, c.for_good ? "Endgültig löschen" : "In den Papierkorb");
        EXPECT_TRUE(b.style & MB_DEFBUTTON2);
        EXPECT_EQ(fs::exists(trash + "/files/a.bin"), !c.for_good);
        if (!c.for_good)
            EXPECT_NE(read_file(trash + "/info/a.bin.trashinfo").find("Path=" + file),
                      std::string::npos);
        expect_findings_of_a_fresh_scan();
        EXPECT_TRUE(app.pump_until([] {
            return title_bytes == tree_root.load()->root->tree_alloc;
        })) << app.title();
        app.finish();
    }
}

// Trash and delete, each in a process of its own: the fixture is made afresh in the test's home.
class SwappedForALink : public ::testing::TestWithParam<bool> {};

TEST_P(SwappedForALink, TheLinkTargetStaysAndNothingIsRemoved)
{
    bool for_good = GetParam();
    MainApp app;
    start_on_big(app);
    std::string file = app.f.root + "/big/a.bin", target = app.f.work + "/../precious";
    write_text(target, std::string(150000, 'p'));
    fs::remove(file);
    fs::create_symlink(target, file);
    uint64_t before = tree_root.load()->root->tree_bytes;
    // "Ja" to the question; the box that says why nothing went gets its first button.
    const ULONG answers[] = {MBID_YES};
    win_dlgtest_answer_boxes(answers, 1);
    in_largest_files(app, [&](HWND, HWND list) {
        win_dlgtest_key(list, VK_DELETE, for_good ? KC_SHIFT : 0);
        settle_until([] { return win_dlgtest_box_count() >= 2; });
    });
    ASSERT_EQ(win_dlgtest_box_count(), 2u);
    char text[4096], caption[128];
    ASSERT_TRUE(win_dlgtest_box(0, text, sizeof text, caption, sizeof caption));
    EXPECT_STREQ(caption, for_good ? "Endgültig löschen" : "In den Papierkorb");
    ASSERT_TRUE(win_dlgtest_box(1, text, sizeof text, caption, sizeof caption));
    EXPECT_STREQ(caption, "Nicht entfernt");
    EXPECT_NE(std::string(text).find(file), std::string::npos) << text;
    win_dlgtest_answer_boxes(nullptr, 0);
    EXPECT_EQ(read_file(target), std::string(150000, 'p'));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(tree_root.load()->root->tree_bytes, before);
    EXPECT_FALSE(fs::exists(app.f.work + "/../data/Trash/files/a.bin"));
    app.finish();
}

INSTANTIATE_TEST_SUITE_P(LargestFileCommands, SwappedForALink, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Delete" : "Trash";
                         });

TEST(LargestFileCommands, ReadOnlyOffersNoRemovalButExcludeStoresTheFileAndTakesItOut)
{
    MainApp app;
    Read_Only = 1;
    start_on_big(app);
    std::string file = app.f.root + "/big/a.bin";
    bool trash_offered = true, exclude_offered = false;
    in_largest_files(app, [&](HWND, HWND list) {
        win_dlgtest_key(list, VK_DELETE, 0);
        win_dlgtest_key(list, VK_DELETE, KC_SHIFT);
        win_test_process_for(300);
        win_dlgtest_key(list, VK_F10, KC_SHIFT);
        ASSERT_TRUE(settle_until([] { return win_test_popup(nullptr) != 0; }));
        RECTL r;
        trash_offered = win_test_popup_item_rect(ID_ENTRY_TRASH, &r) ||
                        win_test_popup_item_rect(ID_ENTRY_DELETE, &r);
        exclude_offered = win_test_popup_item_rect(ID_ENTRY_EXCLUDE, &r);
        ASSERT_TRUE(win_test_popup_choose(ID_ENTRY_EXCLUDE));
        settle_until([&] { return line_of(list, 0).find("a.bin") == std::string::npos; });
    });
    EXPECT_FALSE(trash_offered);
    EXPECT_TRUE(exclude_offered);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(last_box().caption.empty()) << "no question under --read-only";
    // A scan with the stored pattern agrees with the tree and the findings.
    expect_findings_of_a_fresh_scan();
    EXPECT_EQ(left_out_files, 1u);
    app.finish();
    Read_Only = 0;
    EXPECT_EQ(stored_patterns(app.f.ini), std::vector<std::string>{"/big/a.bin"});
}

// The entry's popup menu over the window, as a picture for the README in the language of the
// run (entry-menu.png, entry-menu-en.png): the popup's own picture laid where it shows.
TEST(EntryCommands, TheEntryMenuIsSavedOverTheWindowAsPng)
{
    MainApp app;
    start_on_big(app);
    ASSERT_TRUE(WinSetWindowPos(hwnd_frame, HWND_TOP, 40, 50, 640, 420, SWP_MOVE | SWP_SIZE));
    LONG cx = 0, cy = 0;
    app.settled_pixels(hwnd_client, &cx, &cy);
    ASSERT_TRUE(win_test_key(hwnd_client, VK_F10, 0, KC_SHIFT));
    RECTL menu, item;
    ASSERT_TRUE(app.pump_until([&] { return win_test_popup(&menu) != 0; }));
    for (USHORT id : {ID_ENTRY_FILES, ID_ENTRY_TERMINAL, ID_ENTRY_COPY, ID_ENTRY_AGAIN,
                      ID_ENTRY_EXCLUDE, ID_ENTRY_TRASH, ID_ENTRY_DELETE})
        EXPECT_TRUE(win_test_popup_item_rect(id, &item)) << id;
    win_test_process_for(200);
    std::string shots = app.f.work + "/";
    ASSERT_TRUE(win_test_save_png(hwnd_frame, (shots + "frame.png").c_str()));
    ASSERT_TRUE(win_test_save_png(win_test_popup(&menu), (shots + "popup.png").c_str()));
    QImage frame(QString::fromStdString(shots + "frame.png")),
        popup(QString::fromStdString(shots + "popup.png"));
    ASSERT_FALSE(frame.isNull());
    ASSERT_FALSE(popup.isNull());
    // The frame's top left corner on the screen, in PM coordinates (bottom up).
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(hwnd_frame, &swp));
    QPoint at((int)(menu.xLeft - swp.x), (int)(swp.y + swp.cy - menu.yTop));
    ASSERT_TRUE(QRect(QPoint(0, 0), frame.size()).contains(QRect(at, popup.size())))
        << at.x() << "," << at.y() << " " << popup.width() << "x" << popup.height();
    {
        QPainter paint(&frame);
        paint.drawImage(at, popup);
    }
    // The menu's texts are drawn: its picture holds more than its background.
    QRgb ground = popup.pixel(2, popup.height() / 2);
    long ink = 0;
    for (int y = 0; y < popup.height(); y++)
        for (int x = 0; x < popup.width(); x++)
            ink += popup.pixel(x, y) != ground;
    EXPECT_GT(ink, popup.width() * popup.height() / 50) << "no text in the menu";
    std::string file =
        std::string("entry-menu") + (DosQueryLanguage() == LANGUAGE_ENGLISH ? "-en.png" : ".png");
    EXPECT_TRUE(frame.save(QString::fromStdString(shots + file), "PNG"));
    if (const char* docs = std::getenv("KARU3_DOCS_DIR"))
        EXPECT_TRUE(frame.save(QString::fromStdString(std::string(docs) + "/" + file), "PNG"));
    EXPECT_TRUE(win_test_key(0, VK_ESC, 0, 0));
}
