// Acting on an entry in the real window: the opener gets the Linux path as one argument, a
// trash or delete after "Ja" corrects the tree and the title at once, "Nein" and --read-only
// remove nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "scan/scan.h"
#include "shell/globals.h"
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

}  // namespace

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
    app.finish();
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
    app.finish();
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
    app.finish();
}
