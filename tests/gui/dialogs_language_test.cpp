// The dialogs speak the locale's language: their titles, buttons and texts come from the
// catalogue picked when the resources are registered.
#include <cstdlib>

#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "settings/drivedlg.h"
#include "tests/gui/dialogs_fixture.h"

namespace {

using LanguageDialog = DialogTest;

// Switches LANG, registers the resources again and reads back the texts of two dialogs and a menu
// entry in each language. The order matters: the catalogue is picked during registration, so a new
// LANG has no effect on the dialogs until register_resources() has run. Both settings belong to
// the whole process and are put back at the end.
std::string window_text(HWND hwnd)
{
    char buf[256] = "";
    WinQueryWindowText(hwnd, sizeof buf, buf);
    return buf;
}

TEST_F(LanguageDialog, DriveAndPathDialogsAndTheMenuFollowTheLocale)
{
    use_drives("");
    // The "C" row expects the same texts as de_DE: German is what a locale without a language
    // gets.
    const struct {
        const char* lang;
        const char* drive_title;
        const char* path_title;
        const char* cancel;
        const char* scan_item;
    } cases[] = {
        {"en_US.UTF-8", "choose a drive", "choose a path", "Cancel", "~Scan"},
        {"de_DE.UTF-8", "wähle ein Laufwerk", "wähle einen Pfad", "Abbruch", "~Einlesen"},
        {"C", "wähle ein Laufwerk", "wähle einen Pfad", "Abbruch", "~Einlesen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        ASSERT_TRUE(register_resources());
        run(DLG_DRIVE, DriveDlgProc, [&](HWND dlg) {
            EXPECT_EQ(window_text(dlg), c.drive_title);
            EXPECT_EQ(text(item(dlg, DID_CANCEL)), c.cancel);
            EXPECT_EQ(text(item(dlg, DID_OK)), "~OK");
            press(item(dlg, ID_DRIVE_COMBO), VK_ESC);
        });
        // The default procedure is enough here, as the texts checked come from the dialog's
        // resource.
        run(DLG_PATHLIST, WinDefDlgProc, [&](HWND dlg) {
            EXPECT_EQ(window_text(dlg), c.path_title);
            EXPECT_EQ(text(item(dlg, DID_CANCEL)), c.cancel);
            press(item(dlg, DID_CANCEL), VK_ESC);
        });
        HWND menu = WinLoadMenu(HWND_OBJECT, NULLHANDLE, ID_MAINWINDOW);
        ASSERT_NE(menu, 0u);
        char item_text[64] = "";
        // The first parameter packs the item's id in the low half and the buffer size in the high
        // half. The text comes back with its "~" mnemonic mark.
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(ID_SCAN, sizeof item_text),
                   MPFROMP(item_text));
        EXPECT_STREQ(item_text, c.scan_item);
        WinDestroyWindow(menu);
    }
    setenv("LANG", "C.UTF-8", 1);
    // Registered again here because SetUp does so just once per process; later tests would
    // otherwise keep the catalogue of the last case.
    ASSERT_TRUE(register_resources());
}

}  // namespace
