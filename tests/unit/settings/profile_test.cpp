// get_ini, put_ini, close_ini, load_ini and write_ini on real profile files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/trace.h"
#include "tests/unit/settings/profile_fixture.h"

using GetIni = ProfileTest;
using LoadIni = ProfileTest;

// The row index is what get_ini and put_ini take as their first argument, so the order of the
// table matters as much as its contents: the tests below rely on 4 being Col_Background, 5
// Bar_Height and 9 Font_Name.
TEST(WindowKeys, NamesDefaultsAndTheTextRow)
{
    struct Row {
        const char* name;
        ULONG default_value;
        USHORT is_text;
    };
    const Row rows[WINDOW_KEY_COUNT] = {
        {"Pos_Left", 16, 0},
        {"Pos_Bottom", 16, 0},
        {"Pos_Lenght", 450, 0},
        {"Pos_Height", 250, 0},
        {"Col_Background", 0x808080, 0},
        {"Bar_Height", 8, 0},
        {"Bar_Col", 0x00FF00, 0},
        {"Bar_Index", 1, 0},
        {"Bar_Index1", 1, 0},
        {"Font_Name", 0, 1},
        {"Prozent", 1, 0},
    };
    for (int i = 0; i < WINDOW_KEY_COUNT; i++) {
        EXPECT_STREQ(window_keys[i].key_name, rows[i].name) << i;
        EXPECT_EQ(window_keys[i].default_value, rows[i].default_value) << rows[i].name;
        EXPECT_EQ(window_keys[i].is_text, rows[i].is_text) << rows[i].name;
    }
    EXPECT_EQ(sizeof(IniKey::key_name), 20u);
}

TEST_F(GetIni, EveryRowRoundTripsWithItsExactStoredBytes)
{
    // Each number differs from the default of its row (Prozent gets 0 against 1), so falling back
    // to a default would be noticed. The 0 at index 9 only holds the place of the text row.
    const LONG numbers[WINDOW_KEY_COUNT] = {-120,       2000, 640, 480, 0x00123456, 12,
                                            0x00ABCDEF, 7,    15,  0,   0};
    for (UCHAR row = 0; row < WINDOW_KEY_COUNT; row++) {
        if (window_keys[row].is_text) {
            char font[FONT_NAME_SIZE] = "10.System VIO";
            EXPECT_EQ(put_ini(row, font), INI_DONE);
        } else {
            EXPECT_EQ(put_ini(row, &numbers[row]), INI_DONE) << (int)row;
        }
    }
    EXPECT_EQ(ini_is_open, 1u);
    for (UCHAR row = 0; row < WINDOW_KEY_COUNT; row++) {
        // Text is stored without its NUL, here 13 bytes, and a number as four little-endian bytes:
        // -120 becomes 88 FF FF FF. Comparing strings checks the length as well as the content.
        std::string want = window_keys[row].is_text ? "10.System VIO" : le32((ULONG)numbers[row]);
        EXPECT_EQ(stored("KARU3", window_keys[row].key_name), want) << window_keys[row].key_name;
    }
    // Back again, into fields that hold something else before.
    close_ini();
    for (UCHAR row = 0; row < WINDOW_KEY_COUNT; row++) {
        if (window_keys[row].is_text) {
            char font[FONT_NAME_SIZE];
            // The X filling shows that get_ini itself writes the NUL and clears the rest of the
            // field, since the stored value brings no NUL along.
            memset(font, 'X', sizeof font);
            EXPECT_EQ(get_ini(row, font), INI_DONE);
            EXPECT_STREQ(font, "10.System VIO");
            EXPECT_EQ(std::string(font + 13, sizeof font - 13),
                      std::string(sizeof font - 13, '\0'));
        } else {
            LONG v = 0x55555555;
            EXPECT_EQ(get_ini(row, &v), INI_DONE) << (int)row;
            EXPECT_EQ(v, numbers[row]) << window_keys[row].key_name;
        }
    }
}

TEST_F(GetIni, FontNameOfTheLongestThatFitsAndOneByteMore)
{
    std::string longest(FONT_NAME_SIZE - 1, 'f');
    char font[FONT_NAME_SIZE];
    memset(font, 0, sizeof font);
    memcpy(font, longest.data(), longest.size());
    ASSERT_EQ(put_ini(9, font), INI_DONE);
    EXPECT_EQ(stored("KARU3", "Font_Name"), longest);
    memset(font, 'X', sizeof font);
    EXPECT_EQ(get_ini(9, font), INI_DONE);
    EXPECT_EQ(std::string(font), longest);

    // A field without a NUL in it is written cut to what a read can take back.
    memset(font, 'g', sizeof font);
    // With no NUL in the array, put_ini has to stop at the field's size by itself. Storing all
    // FONT_NAME_SIZE bytes would give a value that get_ini then counts as missing.
    ASSERT_EQ(put_ini(9, font), INI_DONE);
    EXPECT_EQ(stored("KARU3", "Font_Name"), std::string(FONT_NAME_SIZE - 1, 'g'));
}

// A stored value that does not fit its field is taken as missing: the default, and the
// trace line of a missing key.
TEST_F(GetIni, ValuesThatDoNotFitTheirFieldCountAsMissing)
{
    // trace_value is the default as the trace prints it, in hex without leading zeros: 16 appears
    // as 10.
    struct Case {
        UCHAR row;
        std::string bytes;
        const char* trace_value;
    };
    // A number must be exactly four bytes, so shorter and longer ones are both tried. A font is
    // refused from FONT_NAME_SIZE bytes on, because no room is left for its NUL.
    const std::vector<Case> cases = {
        {0, std::string(8, '\x01'), "10"},          {0, std::string(2, '\x01'), "10"},
        {4, std::string(3, '\x7f'), "808080"},      {10, std::string(5, '\0'), "1"},
        {9, std::string(FONT_NAME_SIZE, 'a'), "0"}, {9, std::string(1000, 'b'), "0"},
    };
    trace_on = 1;
    for (const Case& c : cases) {
        store("KARU3", window_keys[c.row].key_name, c.bytes);
        close_ini();
        // Without this the lines of earlier cases would add up and the count of one below would
        // fail.
        std::remove(log_path.c_str());
        unsigned char field[FONT_NAME_SIZE + 16];
        memset(field, 0xEE, sizeof field);
        EXPECT_EQ(get_ini(c.row, field), INI_DEFAULT) << window_keys[c.row].key_name;
        if (window_keys[c.row].is_text) {
            EXPECT_EQ(std::string((char*)field, FONT_NAME_SIZE), std::string(FONT_NAME_SIZE, '\0'));
        } else {
            ULONG v;
            memcpy(&v, field, 4);
            EXPECT_EQ(v, window_keys[c.row].default_value);
        }
        EXPECT_EQ(field[window_keys[c.row].is_text ? FONT_NAME_SIZE : 4], 0xEE)
            << "written past the field";
        std::vector<std::string> lines = trace_lines("profile");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  std::string("get_ini        |profile     |0152| AbfrageSize Fehler bei ") +
                      window_keys[c.row].key_name + " -> wert:" + c.trace_value);
    }
}

// An empty value is present, so it ends differently from a missing one: INI_FAILED instead of
// INI_DEFAULT, and trace number 0160 instead of 0152. No default is filled in; a number keeps what
// the caller had, while a font field is cleared.
TEST_F(GetIni, AnEmptyStoredValueIsAReadErrorThatLeavesANumberAlone)
{
    trace_on = 1;
    store("KARU3", "Bar_Height", "");
    store("KARU3", "Font_Name", "");
    LONG height = 0x2A;
    EXPECT_EQ(get_ini(5, &height), INI_FAILED);
    EXPECT_EQ(height, 0x2A);
    char font[FONT_NAME_SIZE] = "8.Helv";
    EXPECT_EQ(get_ini(9, font), INI_FAILED);
    EXPECT_STREQ(font, "");
    std::vector<std::string> lines = trace_lines("profile");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "get_ini        |profile     |0160| Abfragefehler bei Bar_Height -> wert:2A");
    EXPECT_EQ(lines[1], "get_ini        |profile     |0160| Abfragefehler bei Font_Name -> wert:0");
}

TEST_F(GetIni, AProfileThatCannotBeOpenedTouchesNothingAndIsTriedAgain)
{
    write_bytes(ini_path, "not a profile\n");
    LONG v = 77;
    char font[FONT_NAME_SIZE] = "5.System VIO";
    EXPECT_EQ(get_ini(0, &v), INI_NO_PROFILE);
    EXPECT_EQ(get_ini(9, font), INI_NO_PROFILE);
    EXPECT_EQ(put_ini(0, &v), INI_NO_PROFILE);
    EXPECT_EQ(v, 77);
    EXPECT_STREQ(font, "5.System VIO");
    // A failed open must leave both the flag and the handle clear, so that the next call tries to
    // open again.
    EXPECT_EQ(ini_is_open, 0u);
    EXPECT_EQ(ini_handle, NULLHANDLE);
    EXPECT_EQ(read_file(ini_path), "not a profile\n");

    // Once the file is gone the next call opens (and creates) the profile.
    std::remove(ini_path.c_str());
    EXPECT_EQ(get_ini(0, &v), INI_DEFAULT);
    EXPECT_EQ(v, 16);
    EXPECT_EQ(ini_is_open, 1u);
    EXPECT_EQ(close_ini(), 0);
    EXPECT_EQ(ini_is_open, 0u);
    EXPECT_EQ(close_ini(), 0);  // a second close does nothing

    ini_path = "";
    EXPECT_EQ(get_ini(0, &v), INI_NO_PROFILE);
}

// get_ini and put_ini share ini_handle, while write_ini and load_ini must work beside it without
// replacing it. Each side has to see at once what the other wrote, with no close_ini in between.
TEST_F(GetIni, SingleValueCallsWhileTheLongLivedHandleIsOpen)
{
    LONG v = 0;
    ASSERT_EQ(get_ini(0, &v), INI_DEFAULT);
    HINI kept = ini_handle;
    // The numbers change every round, from 11 and 13 to 55 and 65, so a value kept from an earlier
    // round would be noticed.
    for (LONG round = 1; round <= 5; round++) {
        LONG other = round * 11;
        ASSERT_EQ(write_ini("KARU3", "Pos_Left", &other, 4), 0);
        ASSERT_EQ(get_ini(0, &v), INI_DONE);
        EXPECT_EQ(v, other);
        LONG mine = round * 13;
        ASSERT_EQ(put_ini(1, &mine), INI_DONE);
        LONG seen = 0;
        ASSERT_EQ(load_ini("KARU3", "Pos_Bottom", &seen, 4), 0);
        EXPECT_EQ(seen, mine);
    }
    EXPECT_EQ(ini_handle, kept) << "the long-lived handle stays the same";
}

// The write has to fail after a successful open, so the profile stays readable and only writing is
// denied. Root is not held back by file modes, which is why a child process gives up root first.
TEST_F(GetIni, AFailedWriteIsTraced)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the profile to another user";
    // A profile the writer may read but not write: it belongs to root, mode 0644, and the
    // writer runs as nobody. The log directory is open to it.
    char templ[] = "/tmp/karu3-prf-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string shared = templ;
    chmod(templ, 0777);
    ini_path = shared + "/KARU3.INI";
    LONG v = 99;
    ASSERT_EQ(put_ini(0, &v), INI_DONE);
    // Closed before the fork, so that the child opens the profile under its own user; a file
    // opened as root would stay writable after setuid.
    close_ini();
    chmod(ini_path.c_str(), 0644);
    log_path = shared + "/KARU3.LOG";

    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        trace_on = 1;
        LONG got = 0, mine = 5;
        // A failed expectation in the child would not reach the parent's results, so the exit code
        // names the step: 3 for the change of user, 4 for the read, 5 for a write that did not
        // fail.
        if (get_ini(0, &got) != INI_DONE || got != 99) _exit(4);
        _exit(put_ini(0, &mine) == INI_FAILED ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> lines = trace_lines("profile");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "put_ini        |profile     |0194| Schreibfehler");
    EXPECT_EQ(stored("KARU3", "Pos_Left"), le32(99));
    std::filesystem::remove_all(shared);
}

TEST_F(LoadIni, ValuesOfAnyLengthUpToTheBuffer)
{
    std::string colors(192, '\0');
    // The products wrap at 256, and the first byte is 0, so code that treated the value as text
    // would store nothing of it.
    for (int i = 0; i < 192; i++)
        colors[i] = (char)(i * 7);
    ASSERT_EQ(write_ini("Slice", "Color", colors.data(), 192), 0);
    char printer[64] = "PRN";
    ASSERT_EQ(write_ini("Global", "DruckerName", printer, 64), 0);
    EXPECT_EQ(stored("Slice", "Color"), colors);
    // write_ini stores as many bytes as it is told to, including the zeros behind the name,
    // whereas put_ini ends a text at its NUL.
    EXPECT_EQ(stored("Global", "DruckerName"), std::string("PRN") + std::string(61, '\0'));

    char buf[256];
    ULONG got = 0;
    memset(buf, 0, sizeof buf);
    EXPECT_EQ(load_ini("Slice", "Color", buf, 192, &got), 0);
    EXPECT_EQ(got, 192u);
    EXPECT_EQ(std::string(buf, 192), colors);
    // A larger buffer takes the value as it is and says how long it was.
    EXPECT_EQ(load_ini("Global", "DruckerName", buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 64u);
    EXPECT_STREQ(buf, "PRN");
}

// A value longer than the buffer is refused as a whole, not cut: 193 bytes against room for 192.
// On -1 the length in got stays as it was too, so a caller can preset its defaults.
TEST_F(LoadIni, MissingOrLongerValuesLeaveTheBufferAlone)
{
    ASSERT_EQ(write_ini("Slice", "Color", std::string(193, 'c').data(), 193), 0);
    char buf[200];
    memset(buf, '#', sizeof buf);
    ULONG got = 12345;
    EXPECT_EQ(load_ini("Slice", "Color", buf, 192, &got), -1);
    EXPECT_EQ(load_ini("Slice", "Colour", buf, 192, &got), -1);
    EXPECT_EQ(load_ini("DlgMain", "ATFC", buf, 4, &got), -1);
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '#'));
    EXPECT_EQ(got, 12345u);
}

// write_ini returns -1 but leaves no line in the log, so its caller learns of the failure from the
// result alone.
TEST_F(LoadIni, AProfileThatCannotBeOpenedIsTracedOnlyByTheRead)
{
    trace_on = 1;
    write_bytes(ini_path, "garbage");
    ULONG v = 5;
    EXPECT_EQ(load_ini("DlgMain", "AC", &v, 4), -1);
    EXPECT_EQ(write_ini("DlgMain", "AC", &v, 4), -1);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(read_file(ini_path), "garbage");
    std::vector<std::string> lines = trace_lines("profile");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "load_ini       |profile     |0248| Error OPEN");
}
