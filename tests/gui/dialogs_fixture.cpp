// The dialog test fixture: window system, resources, strings, drives and scripted dialogs.
#include "tests/gui/dialogs_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "shell/globals.h"
#include "tests/support/gui.h"

namespace {

// Runs a modal dialog under the control of a test's script. run() parks the script and the
// dialog's id in these two variables, WinDlgBox enters its loop, and on_dialog, called from inside
// that loop, takes the script and runs it. The script acts through the click and key helpers,
// which inject input and then let the queue drain, so a check that follows sees the effect. The
// window system is started once and shared by the tests of the process.
std::function<void(HWND)> current_script;
ULONG current_id = 0;

void on_dialog(HWND dlg, ULONG id, void*)
{
    if (id != current_id || !current_script) return;
    // The script is taken out before it runs, so another call for the same dialog cannot start it
    // twice. A moved-from function has no defined content, hence the explicit nullptr, which run()
    // later reads as "it ran".
    auto script = std::move(current_script);
    current_script = nullptr;
    script(dlg);
    // Handles what the script's last input left in the queue, so that a dialog just being closed
    // is not reported as open.
    win_test_process();
    if (win_dlgtest_active_dialog() == dlg) {
        ADD_FAILURE() << "dialog " << id << " was left open by the test";
        // Without this the modal loop would go on and WinDlgBox would not return to the test.
        WinDismissDlg(dlg, 0xDEAD);
    }
}

}  // namespace

void DialogTest::SetUp()
{
    ProfileTest::SetUp();
    // Static, so that later tests reuse the anchor block, queue and registered resources of the
    // first.
    static HAB started = 0;
    if (!started) {
        started = WinInitialize(0);
        ASSERT_NE(started, 0u);
        ASSERT_NE(WinCreateMsgQueue(started, 0), 0u);
        ASSERT_TRUE(register_resources());
    }
    hab = started;
    WinLoadString(hab, NULLHANDLE, IDS_NOT_READY, sizeof str_not_ready, str_not_ready);
    WinLoadString(hab, NULLHANDLE, IDS_NO_DATA, sizeof str_no_data, str_no_data);
    WinLoadString(hab, NULLHANDLE, IDS_NO_MORE, sizeof str_no_more, str_no_more);
    WinLoadString(hab, NULLHANDLE, IDS_AGAIN, sizeof str_again, str_again);
    win_dlgtest_answer_boxes(nullptr, 0);
}

void DialogTest::TearDown()
{
    win_dlgtest_on_dialog(nullptr, nullptr);
    ProfileTest::TearDown();
}

void DialogTest::use_drives(const std::string& drives)
{
    std::string list;
    for (char c : std::string("CDE")) {
        std::filesystem::create_directories(drive_dir(c));
        // Builds a list such as "C=<dir>/driveC;D=<dir>/driveD;E=<dir>/driveE", to which a test's
        // own "T=<path>" is appended after another semicolon.
        list += std::string(list.empty() ? "" : ";") + c + "=" + drive_dir(c);
    }
    if (!drives.empty()) list += ";" + drives;
    setenv("KARU3_DRIVES", list.c_str(), 1);
}

ULONG DialogTest::run(ULONG id, PFNWP proc, std::function<void(HWND)> script, HWND owner)
{
    current_script = std::move(script);
    current_id = id;
    // The hook must be in place before WinDlgBox, which blocks until the dialog is dismissed.
    win_dlgtest_on_dialog(on_dialog, nullptr);
    ULONG r = WinDlgBox(HWND_DESKTOP, owner, proc, NULLHANDLE, id, nullptr);
    win_dlgtest_on_dialog(nullptr, nullptr);
    EXPECT_FALSE(current_script) << "dialog " << id << " never ran its loop";
    // Drops a script that never ran, since it may hold references to the caller's local variables.
    current_script = nullptr;
    return r;
}

static POINTL middle(const RECTL& r)
{
    return POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
}

void DialogTest::click(HWND ctl)
{
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(ctl, &r));
    POINTL m = middle(r);
    ASSERT_TRUE(win_test_click(ctl, m.x, m.y, 1));
    settle();
}

void DialogTest::click_item(HWND ctl, LONG index)
{
    RECTL r;
    ASSERT_TRUE(win_dlgtest_item_rect(ctl, index, &r)) << "item " << index;
    POINTL m = middle(r);
    ASSERT_TRUE(win_test_click(ctl, m.x, m.y, 1));
    settle();
}

void DialogTest::double_click_item(HWND ctl, LONG index)
{
    RECTL r;
    ASSERT_TRUE(win_dlgtest_item_rect(ctl, index, &r)) << "item " << index;
    POINTL m = middle(r);
    ASSERT_TRUE(win_test_double_click(ctl, m.x, m.y, 1));
    settle();
}

std::vector<std::string> DialogTest::items(HWND list)
{
    return gui_list_items(list);
}

LONG DialogTest::selection(HWND list)
{
    // LIT_NONE comes back as the 16-bit value 0xFFFF; the cast to SHORT turns it into -1 instead
    // of 65535.
    return (SHORT)SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), MPVOID));
}

std::string DialogTest::text(HWND ctl)
{
    char buf[1024] = {0};
    WinQueryWindowText(ctl, sizeof buf, buf);
    return buf;
}

std::vector<std::string> DialogTest::boxes()
{
    std::vector<std::string> out;
    for (ULONG i = 0; i < win_dlgtest_box_count(); i++) {
        char t[512], c[512];
        win_dlgtest_box(i, t, sizeof t, c, sizeof c);
        // The text is fetched first but the caption is put in front, as in "Laufwerk E nicht
        // bereit|Nicht mehr abfragen? (SETUP-LW)".
        out.push_back(std::string(c) + "|" + t);
    }
    return out;
}

std::string DialogTest::shot(HWND hwnd, const std::string& name)
{
    settle();
    // The English pictures stand beside the German ones: dialog-drive-en.png.
    if (DosQueryLanguage() == LANGUAGE_ENGLISH && name.size() > 4)
        return shot_as(hwnd, name.substr(0, name.size() - 4) + "-en.png");
    return shot_as(hwnd, name);
}

std::string DialogTest::shot_as(HWND hwnd, const std::string& name)
{
    std::string file = dir + "/" + name;
    EXPECT_TRUE(win_test_save_png(hwnd, file.c_str()));
    if (const char* docs = getenv("KARU3_DOCS_DIR")) {
        std::string copy = std::string(docs) + "/" + name;
        EXPECT_TRUE(win_test_save_png(hwnd, copy.c_str()));
    }
    return file;
}

HWND item(HWND parent, ULONG id)
{
    HWND h = WinWindowFromID(parent, id);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // The caller goes on with 0.
    EXPECT_NE(h, 0u) << "no item " << id;
    return h;
}
