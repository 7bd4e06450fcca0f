// The main window's commands open their dialogs modally over the disabled main window, and
// what each dialog's end leads to; the information dialogs end through the default handling.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"
#include "resources/karu3_dialog.h"
#include "shell/globals.h"
#include "tests/gui/mainwin_app.h"

namespace {

// Carries one command's run between three places: Commands::command creates it and hands its
// address to the hook, on_dialog fills it while the dialog is up, and the test reads the returned
// copy. vk is the input and has to be set before the hook is installed.
struct Seen {
    ULONG id = 0;
    bool owner_disabled = false;
    bool close_button = false;
    std::string title;
    std::string texts;  // the dialog's static texts, joined
    ULONG vk = VK_ESC;  // the key that ends it
    int calls = 0;
};

void on_dialog(HWND dlg, ULONG id, void* ctx)
{
    auto* s = static_cast<Seen*>(ctx);
    s->calls++;
    s->id = id;
    // Has to be read here, while the dialog is still up; once it has ended, command checks that
    // the frame is enabled again.
    s->owner_disabled = !win_test_is_enabled(hwnd_frame);
    s->close_button = win_dlgtest_has_close_button(dlg);
    char buf[512];
    WinQueryWindowText(dlg, sizeof buf, buf);
    s->title = buf;
    // A dialog without a DID_OK window gives 0 here, the loop does not run and texts stays empty,
    // so only dialogs with that button can be checked by their texts.
    HWND button = WinWindowFromID(dlg, DID_OK);
    for (HWND h = button ? WinQueryWindow(button, QW_TOP) : 0; h; h = WinQueryWindow(h, QW_NEXT)) {
        WinQueryWindowText(h, sizeof buf, buf);
        s->texts += std::string(buf) + "\n";
    }
    // The key goes to the control with the focus, as the user presses it.
    HWND focus = win_dlgtest_focused();
    EXPECT_TRUE(win_dlgtest_key(focus ? focus : WinQueryFocus(HWND_DESKTOP), s->vk, 0));
    win_test_process();
    // A dialog still active after the key was handled would keep its modal loop running.
    // Dismissing it turns a hang into a reported failure.
    if (win_dlgtest_active_dialog() == dlg) {
        ADD_FAILURE() << "dialog " << id << " stayed open";
        WinDismissDlg(dlg, 0);
    }
}

class Commands : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.start());
        win_dlgtest_answer_boxes(nullptr, 0);  // a box that shows gets its first button
    }
    // Clears the hook once more in case a test left early, so that no later dialog reaches a Seen
    // that is gone.
    void TearDown() override { win_dlgtest_on_dialog(nullptr, nullptr); }
    Seen command(USHORT cmd, ULONG vk = VK_ESC)
    {
        Seen s;
        s.vk = vk;
        // The hook holds the address of the local s, so it has to be cleared again before this
        // function returns.
        win_dlgtest_on_dialog(on_dialog, &s);
        // Posted, not sent: the call returns at once and the modal dialog runs inside the pumping
        // below.
        WinPostMsg(hwnd_client, WM_COMMAND, MPFROMSHORT(cmd), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        // Both halves are needed: calls alone is already set while the dialog is still up, and no
        // active dialog is also true before the command has been handled.
        app.pump_until([&] { return s.calls > 0 && win_dlgtest_active_dialog() == 0; }, 5000);
        win_dlgtest_on_dialog(nullptr, nullptr);
        EXPECT_TRUE(win_test_is_enabled(hwnd_frame)) << "the main window stays disabled";
        return s;
    }
    // A member is destroyed after TearDown, so the hook is already cleared when MainApp's
    // destructor closes the program.
    MainApp app{0};
};

TEST_F(Commands, EachCommandOpensItsDialogOverTheDisabledMainWindow)
{
    struct Case {
        USHORT cmd;
        ULONG dialog;
        const char* title;
        bool close_button;
    };
    for (Case c : {Case{ID_FILE, DLG_DRIVE, "wähle ein Laufwerk", false},
                   Case{ID_PATHLIST, DLG_PATHLIST, "wähle einen Pfad", false},
                   Case{ID_SETUP, DLG_SETUP, "KARU Setup", true},
                   Case{ID_INFO_PRODUCT, DLG_INFO_PRODUCT, "Produkt Information", true},
                   Case{ID_INFO_AUTHOR, DLG_INFO_AUTHOR, "Autor Information", true},
                   Case{ID_INFO_MORE, DLG_INFO_MORE, "Weitere Produkte", true}}) {
        SCOPED_TRACE(c.title);
        Seen s = command(c.cmd);
        EXPECT_EQ(s.calls, 1);
        EXPECT_EQ(s.id, c.dialog);
        EXPECT_EQ(s.title, c.title);
        EXPECT_TRUE(s.owner_disabled);
        EXPECT_EQ(s.close_button, c.close_button);
    }
}

TEST_F(Commands, InformationDialogsSayWhatTheProgramAndItsToolsAre)
{
    // Enter ends the dialogs here, where the test above ends them with Esc, so both keys are
    // covered for the information dialogs.
    EXPECT_NE(command(ID_INFO_PRODUCT, VK_NEWLINE).texts.find("KARU3 V1.42"), std::string::npos);
    EXPECT_NE(command(ID_INFO_AUTHOR, VK_NEWLINE).texts.find("KARU3-Projekt"), std::string::npos);
    std::string more = command(ID_INFO_MORE, VK_NEWLINE).texts;
    EXPECT_NE(more.find("karu3post"), std::string::npos);
    EXPECT_NE(more.find("karu3pal"), std::string::npos);
}

}  // namespace
