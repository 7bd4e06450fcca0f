// The information dialogs run with the default dialog procedure: OK and Enter end them with
// DID_OK, Esc and the close button with DID_CANCEL.
#include "resources/karu3_dialog.h"
#include "tests/gui/dialogs_fixture.h"

namespace {

using InfoDialog = DialogTest;

TEST_F(InfoDialog, TheDefaultProcedureEndsThemByButtonKeyOrCloseButton)
{
    struct Case {
        ULONG id;
        const char* name;
        int how;  // 0 click OK, 1 Enter, 2 Esc, 3 close button
        ULONG result;
    };
    for (Case c : {Case{DLG_INFO_PRODUCT, "info", 0, DID_OK},
                   Case{DLG_INFO_AUTHOR, "info-author", 1, DID_OK},
                   Case{DLG_INFO_MORE, "info-more", 2, DID_CANCEL},
                   Case{DLG_INFO_PRODUCT, "", 3, DID_CANCEL}}) {
        SCOPED_TRACE(c.id);
        ULONG r = run(c.id, WinDefDlgProc, [&](HWND dlg) {
            HWND ok = item(dlg, DID_OK);
            if (*c.name) shot(dlg, std::string("dialog-") + c.name + ".png");
            switch (c.how) {
                case 0:
                    click(ok);
                    break;
                case 1:
                    press(ok, VK_NEWLINE);
                    break;
                case 2:
                    press(ok, VK_ESC);
                    break;
                case 3:
                    ASSERT_TRUE(win_test_close_request(dlg));
                    break;
            }
        });
        EXPECT_EQ(r, c.result);
    }
}

}  // namespace
