// A dark desktop theme: texts on a background the dialog template chose stay black, so the
// setup notebook stays readable.
#include <QApplication>
#include <QPalette>

#include "resources/karu3_dialog.h"
#include "settings/setup.h"
#include "shell/globals.h"
#include "tests/gui/dialogs_fixture.h"
#include "tests/support/gui.h"

namespace {

// A colour the palette below uses for text roles only, so a pixel of it inside a control means
// that the theme's text colour was used.
const ULONG light_text = 0xF0F0F0;

// Installs a dark palette for the whole application and puts the old one back in TearDown, since
// the QApplication outlives the test. The palette is set before any dialog is opened, so the
// notebook is created under it.
class DarkTheme : public DialogTest {
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        use_drives("");
        saved = QApplication::palette();
        QPalette p;
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
            p.setColor(role, QColor(0x20, 0x20, 0x24));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(role, QColor(light_text));
        QApplication::setPalette(p);
    }
    void TearDown() override
    {
        QApplication::setPalette(saved);
        DialogTest::TearDown();
    }
    static RECTL whole(HWND hwnd)
    {
        RECTL r{};
        WinQueryWindowRect(hwnd, &r);
        return r;
    }
    QPalette saved;
};

TEST_F(DarkTheme, SetupPageLabelsStayBlackOnTheTemplatesBackground)
{
    run(DLG_SETUP, SetupDlgProc, [&](HWND dlg) {
        // Lets outstanding messages be handled first, so that the pixels counted below are those
        // of the finished page.
        settle();
        for (ULONG id : {ID_AUTO_START, ID_MOUSING_SCAN, ID_START_LW_YES}) {
            HWND box = item(setup_pages[0], id);
            EXPECT_EQ(gui_count_colour(box, whole(box), light_text), 0) << id;
            // The first count alone would also pass for a box that drew no text at all; this one
            // requires black text to be there.
            EXPECT_GT(gui_count_colour(box, whole(box), 0x000000), 0) << id;
        }
        press(item(dlg, ID_SETUP_NOTEBOOK), VK_ESC);
    });
}

}  // namespace
