// Dialog tests: the window system on the offscreen platform with the program's resources, a
// profile of the test's own, drives under the test's home, and a dialog run with a script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "platform/win/kit/win_dlgtest.h"
#include "platform/win/kit/win_test.h"
#include "tests/unit/settings/profile_fixture.h"

class DialogTest : public ProfileTest {
  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // Drives C:, D:, E: (directories under the test's home) and T: when a fixture path is
    // given; must come before the first drive query of the process.
    void use_drives(const std::string& drives);
    std::string drive_dir(char letter) const { return dir + "/drive" + letter; }

    // Runs dialog `id` modally with `proc`; `script` acts on it from inside its loop. A dialog
    // the script leaves open fails the test and is dismissed with 0xDEAD.
    ULONG run(ULONG id, PFNWP proc, std::function<void(HWND)> script, HWND owner = HWND_DESKTOP);

    // Input as the user gives it.
    void click(HWND ctl);                   // the middle of a control
    void click_item(HWND ctl, LONG index);  // a list item or a notebook tab
    void double_click_item(HWND ctl, LONG index);
    void press(HWND ctl, ULONG vk) { ASSERT_TRUE(win_dlgtest_key(ctl, vk, 0)); }
    void settle() { win_test_process(); }

    std::vector<std::string> items(HWND list);  // what LM_QUERYITEMTEXT gives, in order
    LONG selection(HWND list);
    std::string text(HWND ctl);
    // Message boxes answered during the test: "caption|text".
    std::vector<std::string> boxes();

    // Saves what a window shows as docs/<name> when KARU3_DOCS_DIR is set, and always under
    // the test's home; returns the file written there.
    std::string shot(HWND hwnd, const std::string& name);
    std::string shot_as(HWND hwnd, const std::string& name);

    HAB hab = 0;
};

// Item `id` of a page or dialog, failing the test when it is not there.
HWND item(HWND parent, ULONG id);
