// The window semantics that need no desktop: menu texts, accelerator matching, drop texts and
// the answers of message boxes in batch runs.
#include <gtest/gtest.h>

#include "platform/win/win_private.h"

// Calls the parsing and matching helpers directly with tables of inputs and expected results, so
// no window, queue or display is needed. Each test walks its table and prints the row's input when
// a comparison fails. The rows that must be refused or find no match matter as much as the others:
// they mark where a helper stops accepting.
TEST(MenuText, TildeMarksTheMnemonicAndTabTheAcceleratorText)
{
    // A doubled tilde is a plain one and only a single one marks: "A~~B ~C" reads "A~B C" with C
    // as mnemonic. A tilde with nothing after it stays text.
    struct {
        const char* text;
        const char* label;
        const char* accel;
        char mnemonic;
    } cases[] = {
        {"~Laufwerk\tF5", "Laufwerk", "F5", 'L'},
        {"Ei~nstellungen", "Einstellungen", "", 'n'},
        {"Sonstiges ", "Sonstiges ", "", 0},
        {"A~~B ~C", "A~B C", "", 'C'},
        {"~Pfad wählen\tF6", "Pfad wählen", "F6", 'P'},
        {"~", "~", "", 0},
    };
    for (auto& c : cases) {
        std::string label, accel;
        // Starts at 1, which no row expects, so a 0 proves that the call wrote it.
        char mn = 1;
        win_menu_split_text(c.text, &label, &accel, &mn);
        EXPECT_EQ(label, c.label) << c.text;
        EXPECT_EQ(accel, c.accel) << c.text;
        EXPECT_EQ(mn, c.mnemonic) << c.text;
    }
}

TEST(AcceleratorMatch, CharactersIgnoreCaseAndShiftVirtualKeysNeedTheirModifiers)
{
    static const PMACCEL entries[] = {
        {AF_CHAR | AF_CONTROL, 'o', 201},    {AF_CHAR | AF_VIRTUALKEY | AF_ALT, 'x', 219},
        {AF_VIRTUALKEY, VK_F2, 220},         {AF_VIRTUALKEY | AF_SHIFT, VK_F2, 230},
        {AF_CHAR | AF_VIRTUALKEY, 'e', 221},
    };
    // The 5 is the number of entries above and must change with them.
    static const PMACCELTABLE table = {1, entries, 5};
    // A cmd of 0 means no match. Shift does not matter for a character, but for a virtual key it
    // does: F2 gives 220, with Shift 230, with Ctrl nothing.
    struct {
        ULONG vk, ch, kc, cmd;
    } cases[] = {
        {0, 'o', KC_CTRL, 201}, {0, 'O', KC_CTRL | KC_SHIFT, 201},
        {0, 'o', 0, 0},         {0, 'o', KC_CTRL | KC_ALT, 0},
        {0, 'x', KC_ALT, 219},  {0, 'X', KC_ALT, 219},
        {VK_F2, 0, 0, 220},     {VK_F2, 0, KC_SHIFT, 230},
        {VK_F2, 0, KC_CTRL, 0}, {0, 'e', 0, 221},
        {0, 'e', KC_CTRL, 0},   {VK_F3, 0, 0, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(win_accel_match(&table, c.vk, c.ch, c.kc), c.cmd)
            << c.vk << " " << c.ch << " " << c.kc;
    EXPECT_EQ(win_accel_match(nullptr, VK_F2, 0, 0), 0u);
}

TEST(DropText, ColoursAndFontNamesAreKnownAndAnythingElseIsNot)
{
    struct {
        const char* text;
        bool ok;
        WinDropKind kind;
        ULONG rgb;
        const char* font;
    } cases[] = {
        {"#E29885", true, WD_COLOR, 0xE29885, ""},
        {" #00ff00\n", true, WD_COLOR, 0x00FF00, ""},
        {"10.Helv", true, WD_FONT, 0, "10.Helv"},
        {"10.System VIO", true, WD_FONT, 0, "10.System VIO"},
        {"#12345", false, WD_COLOR, 0, ""},
        {"#12345G", false, WD_COLOR, 0, ""},
        {"Helv", false, WD_COLOR, 0, ""},
        {".Helv", false, WD_COLOR, 0, ""},
        {"10.", false, WD_COLOR, 0, ""},
        {"x10.Helv", false, WD_COLOR, 0, ""},
        {"10.A face name far too long for the field", false, WD_COLOR, 0, ""},
    };
    for (auto& c : cases) {
        // Set anew for each row, so a result of the row before cannot pass for this one's.
        WinDropKind kind = WD_COLOR;
        ULONG rgb = 0;
        std::string font;
        ASSERT_EQ(win_drop_parse_text(c.text, &kind, &rgb, &font), c.ok) << c.text;
        // A refused text is checked for the refusal alone; kind, rgb and font in those rows are
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(rgb, c.rgb) << c.text;
        EXPECT_EQ(font, c.font) << c.text;
    }
}

TEST(MessageBoxButtons, BatchAnswerIsTheOneThatChangesNothing)
{
    // No wins over Cancel where both are there, Cancel over OK, and Abort over Retry and Ignore; a
    // box with one button can give only that one.
    struct {
        ULONG style;
        std::vector<ULONG> buttons;
        ULONG answer;
    } cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, {MBID_OK}, MBID_OK},
        {MB_YESNO, {MBID_YES, MBID_NO}, MBID_NO},
        {MB_YESNOCANCEL, {MBID_YES, MBID_NO, MBID_CANCEL}, MBID_NO},
        {0x4046, {MBID_CANCEL}, MBID_CANCEL},
        {MB_OKCANCEL, {MBID_OK, MBID_CANCEL}, MBID_CANCEL},
        {MB_ABORTRETRYIGNORE, {MBID_ABORT, MBID_RETRY, MBID_IGNORE}, MBID_ABORT},
        {MB_ENTER, {MBID_ENTER}, MBID_ENTER},
    };
    for (auto& c : cases) {
        std::vector<ULONG> ids;
        win_msgbox_buttons(c.style, &ids);
        EXPECT_EQ(ids, c.buttons) << c.style;
        EXPECT_EQ(win_msgbox_nowait_answer(c.style), c.answer) << c.style;
    }
    EXPECT_STREQ(win_msgbox_button_text(MBID_CANCEL), "Abbruch");
    EXPECT_STREQ(win_msgbox_button_text(MBID_RETRY), "Wiederholen");
}
