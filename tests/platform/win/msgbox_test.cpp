// Message boxes: answers through the box's buttons, German captions, the owner disabled while
// the box is up, plain text, and the no-wait answers of batch runs.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "tests/platform/win/fixture.h"

// Runs message boxes to their end without a user and checks the answer, the captions and the state
// of the owner. In the first test the answer is arranged beforehand, and a posted WM_USER makes
// look_at_box inspect the box from inside its modal loop. The three static variables link the two:
// the test names the frame in owner_frame, and look_at_box leaves its findings in the flags. In
// the second test WinSetNoWait makes the boxes answer themselves and write their text to stderr.
static bool owner_enabled_during = true;
static bool plain_text_during = false;
static HWND owner_frame = 0;

// Runs while the box is up: posted messages are still handled by its modal loop.
static MRESULT look_at_box(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER) {
        owner_enabled_during = win_test_is_enabled(owner_frame);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without an active message box the flag stays false, so the test fails and doesn't pass
        // by accident.
        plain_text_during = box && box->textFormat() == Qt::PlainText;
        // The labels that show the text have a format of their own, so the box's setting alone
        // doesn't prove that "<b>" appears literally.
        for (QLabel* l : box ? box->findChildren<QLabel*>() : QList<QLabel*>())
            if (l->text().contains("<b>"))
                plain_text_during = plain_text_during && l->textFormat() == Qt::PlainText;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(WinMessageBox, ReturnsTheButtonPressedWithGermanCaptions)
{
    TestWindow w = fixture_window(40, 40, 300, 200, look_at_box);
    owner_frame = w.frame;
    struct {
        ULONG style, press, want;
        const char* buttons;
    } cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, MBID_OK, MBID_OK, "OK"},
        {MB_YESNO | MB_ICONEXCLAMATION, MBID_YES, MBID_YES, "Ja|Nein"},
        {MB_YESNO, MBID_NO, MBID_NO, "Ja|Nein"},
        {MB_MOVEABLE | MB_ICONHAND | MB_CANCEL, MBID_CANCEL, MBID_CANCEL, "Abbruch"},
        {MB_OKCANCEL | MB_INFORMATION, MBID_CANCEL, MBID_CANCEL, "OK|Abbruch"},
        {MB_RETRYCANCEL | MB_WARNING, MBID_RETRY, MBID_RETRY, "Wiederholen|Abbruch"},
        {MB_ABORTRETRYIGNORE, MBID_IGNORE, MBID_IGNORE, "Abbruch|Wiederholen|Ignorieren"},
    };
    for (auto& c : cases) {
        // WinMessageBox returns only when the box is answered, so both the answer and the WM_USER
        // below must be arranged before the call.
        win_test_answer_msgbox(c.press);
        // Both flags start at the failing value; if look_at_box never ran, the checks below would
        // catch it.
        owner_enabled_during = true;
        plain_text_during = false;
        WinPostMsg(w.client, WM_USER, nullptr, nullptr);
        ULONG r = WinMessageBox(HWND_DESKTOP, w.client, "Laufwerk <b>X</b> nicht bereit", "Drive",
                                0, c.style);
        EXPECT_EQ(r, c.want) << c.style;
        char text[64], caption[16], buttons[64];
        ULONG style;
        // The captions come back joined by "|" in button order, so the comparison covers wording
        // and order.
        ASSERT_TRUE(win_test_last_msgbox(text, sizeof text, caption, sizeof caption, &style,
                                         buttons, sizeof buttons));
        EXPECT_STREQ(buttons, c.buttons);
        EXPECT_STREQ(caption, "Drive");
        EXPECT_EQ(style, c.style);
        EXPECT_FALSE(owner_enabled_during) << "the owner takes no input while the box is up";
        EXPECT_TRUE(plain_text_during) << "a name in the text is never markup";
        EXPECT_TRUE(win_test_is_enabled(w.frame));
    }
}

TEST(WinSetNoWait, BoxesAnswerAtOnceWithWhatChangesNothing)
{
    TestWindow w = fixture_window();
    ASSERT_TRUE(WinSetNoWait(TRUE));
    // OK is the answer only where it is the sole button. Otherwise the box declines: "No" where
    // there is one, even beside Cancel, and else Cancel.
    struct {
        ULONG style, want;
    } cases[] = {
        {MB_OK, MBID_OK},
        {MB_YESNO, MBID_NO},
        {MB_CANCEL | MB_ICONHAND | MB_MOVEABLE, MBID_CANCEL},
        {MB_OKCANCEL, MBID_CANCEL},
        {MB_YESNOCANCEL, MBID_NO},
        {MB_RETRYCANCEL, MBID_CANCEL},
    };
    for (auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, w.client, "Open Error", "Print/Write", 0, c.style),
                  c.want);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Print/Write: Open Error\n");
    }
    EXPECT_TRUE(win_test_is_enabled(w.frame));
    // The setting outlives the test's window, so it is switched back for the tests that follow.
    WinSetNoWait(FALSE);
}
