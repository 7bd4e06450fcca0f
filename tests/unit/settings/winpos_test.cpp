// load_window_settings and save_window_settings: the whole record and the profile.
#include <sqlite3.h>

#include <filesystem>

#include "settings/globalset.h"
#include "window/winpos.h"
#include "tests/unit/settings/profile_fixture.h"

using WindowSettingsTest = ProfileTest;

// The record as one comparable line.
static std::string record_text(const WindowSettingsRec& s)
{
    char buf[300];
    snprintf(buf, sizeof buf, "%d %d %d %d %06X %d %06X %d %d [%s] %d", s.Pos_Left.load(),
             s.Pos_Bottom.load(), s.Pos_Lenght.load(), s.Pos_Height.load(),
             (unsigned)s.Col_Background.load(), s.Bar_Height.load(), (unsigned)s.Bar_Col.load(),
             s.Bar_Index.load(), s.Bar_Index1.load(), s.Font_Name, s.Prozent.load());
    return buf;
}

// The values differ from the defaults, apart from Prozent, whose default is also 1. Bar_Index1
// must stay within 0 to 15, or loading would replace it. The font has to fit Font_Name with its
// NUL.
static void fill(WindowSettingsRec* s, const char* font)
{
    s->Pos_Left = -30;
    s->Pos_Bottom = 40;
    s->Pos_Lenght = 800;
    s->Pos_Height = 600;
    s->Col_Background = 0x102030;
    s->Bar_Height = 12;
    s->Bar_Col = 0xFF0000;
    s->Bar_Index = 3;
    s->Bar_Index1 = 2;
    strcpy(s->Font_Name, font);
    s->Prozent = 1;
}

// A missing key is no error: the load returns 0, fills in the default and leaves one trace line,
// with the value in hex (450 is 1C2). Font_Name is read fifth although it is row 9 of window_keys,
// so the log does not follow the order of the table.
TEST_F(WindowSettingsTest, ANewProfileGivesTheDefaultsAndTracesEachRowInReadOrder)
{
    trace_on = 1;
    EXPECT_EQ(load_window_settings(&WindowSettings, ini_path), 0);
    EXPECT_EQ(record_text(WindowSettings), "16 16 450 250 808080 8 00FF00 1 1 [] 1");
    const char* expected[] = {
        "Pos_Left -> wert:10",   "Pos_Bottom -> wert:10", "Pos_Lenght -> wert:1C2",
        "Pos_Height -> wert:FA", "Font_Name -> wert:0",   "Col_Background -> wert:808080",
        "Bar_Height -> wert:8",  "Bar_Col -> wert:FF00",  "Bar_Index -> wert:1",
        "Bar_Index1 -> wert:1",  "Prozent -> wert:1",
    };
    std::vector<std::string> lines = trace_lines("profile");
    ASSERT_EQ(lines.size(), 11u);
    for (size_t i = 0; i < 11; i++)
        EXPECT_EQ(lines[i],
                  std::string("get_ini        |profile     |0152| AbfrageSize Fehler bei ") +
                      expected[i]);
    // The line ends with the text's own line end.
    EXPECT_NE(read_file(log_path).find("| AbfrageSize Fehler bei Pos_Left -> wert:10\n"),
              std::string::npos);
}

// Loading into a second, zeroed record after close_ini makes sure that the values come from the
// file and not from memory or an open handle. The negative position is stored as E2 FF FF FF.
TEST_F(WindowSettingsTest, SavedRecordComesBackWhole)
{
    fill(&WindowSettings, "10.System VIO");
    EXPECT_EQ(save_window_settings(&WindowSettings, ini_path), 0);
    close_ini();
    WindowSettingsRec back;
    clear_settings(&back);
    EXPECT_EQ(load_window_settings(&back, ini_path), 0);
    EXPECT_EQ(record_text(back), "-30 40 800 600 102030 12 FF0000 3 2 [10.System VIO] 1");
    EXPECT_EQ(stored("KARU3", "Font_Name"), "10.System VIO");
    EXPECT_EQ(stored("KARU3", "Pos_Left"), le32((ULONG)-30));
}

// An empty name in the record means that there is nothing to store, not that the stored one should
// go, so a save cannot be used to remove a font.
TEST_F(WindowSettingsTest, AnEmptyFontIsNotWrittenSoAnEarlierOneSurvives)
{
    store("KARU3", "Font_Name", "8.Helv");
    fill(&WindowSettings, "");
    EXPECT_EQ(save_window_settings(&WindowSettings, ini_path), 0);
    EXPECT_EQ(stored("KARU3", "Font_Name"), "8.Helv");
    EXPECT_EQ(stored("KARU3", "Prozent"), le32(1));  // number rows are always written
    strcpy(WindowSettings.Font_Name, "12.Courier");
    EXPECT_EQ(save_window_settings(&WindowSettings, ini_path), 0);
    EXPECT_EQ(stored("KARU3", "Font_Name"), "12.Courier");
}

TEST_F(WindowSettingsTest, BarIndex1MustBeAnIndexOfTheDefaultTable)
{
    struct Case {
        LONG stored;
        LONG loaded;
    };
    // The limits are tried from both sides: 0 and 15 are kept, -1 and 16 give the default 1.
    // Bar_Index gets the same numbers and comes back unchanged, so code that uses it as an index
    // cannot rely on the load for its range.
    for (const Case c : {Case{0, 0}, Case{7, 7}, Case{15, 15}, Case{16, 1}, Case{-1, 1},
                         Case{-3, 1}, Case{0x7FFFFFFF, 1}}) {
        close_ini();
        store("KARU3", "Bar_Index1", le32((ULONG)c.stored));
        store("KARU3", "Bar_Index", le32((ULONG)c.stored));
        clear_settings(&WindowSettings);
        load_window_settings(&WindowSettings, ini_path);
        EXPECT_EQ(WindowSettings.Bar_Index1.load(), c.loaded) << c.stored;
        EXPECT_EQ(WindowSettings.Bar_Index.load(), c.stored) << "Bar_Index is only stored";
    }
}

// After a failed load the record holds no values from the profile, so saving all of it would
// overwrite good rows with zeros.
TEST_F(WindowSettingsTest, AProfileUnavailableAtStartUpGetsOnlyTheRowsThatChanged)
{
    fill(&WindowSettings, "9.WarpSans");
    ASSERT_EQ(save_window_settings(&WindowSettings, ini_path), 0);
    close_ini();
    std::string saved = ini_path + ".away";
    std::filesystem::rename(ini_path, saved);
    write_bytes(ini_path, "busy");  // for the moment, something else is at the name

    clear_settings(&WindowSettings);
    EXPECT_EQ(load_window_settings(&WindowSettings, ini_path), -1);
    EXPECT_EQ(record_text(WindowSettings), "0 0 0 0 000000 0 000000 0 0 [] 0");
    EXPECT_EQ(read_file(ini_path), "busy");

    std::filesystem::rename(saved, ini_path);
    // The run places the window at the fallback rectangle, and a new background is dropped.
    WindowSettings.Pos_Left = 10;
    WindowSettings.Pos_Bottom = 10;
    WindowSettings.Pos_Lenght = 300;
    WindowSettings.Pos_Height = 200;
    WindowSettings.Col_Background = 0x00FFFF;
    // Five rows differ from the zeros left by the failed load and are written. The other six keep
    // their stored values: Bar_Height is still 0 in the record, yet 12 comes back below.
    EXPECT_EQ(save_window_settings(&WindowSettings, ini_path), 0);
    close_ini();

    WindowSettingsRec back;
    clear_settings(&back);
    EXPECT_EQ(load_window_settings(&back, ini_path), 0);
    EXPECT_EQ(record_text(back), "10 10 300 200 00FFFF 12 FF0000 3 2 [9.WarpSans] 1");
}

TEST_F(WindowSettingsTest, AnotherFileNameBecomesTheProfile)
{
    fill(&WindowSettings, "10.Tms Rmn");
    ASSERT_EQ(load_window_settings(&WindowSettings, ini_path), 0);  // opens the first file
    std::string second = dir + "/other.ini";
    // The load above replaced the record with the defaults of the new file, so it has to be filled
    // again before the save.
    fill(&WindowSettings, "10.Tms Rmn");
    // The save has to let go of the first file and open the second, and ini_path follows, so later
    // calls work on the new file.
    EXPECT_EQ(save_window_settings(&WindowSettings, second), 0);
    EXPECT_EQ(ini_path, second);
    EXPECT_EQ(stored("KARU3", "Font_Name"), "10.Tms Rmn");
    // stored() opens whatever ini_path names; switching it back shows that the first file got
    // nothing of the save.
    ini_path = dir + "/KARU3.INI";
    EXPECT_EQ(stored("KARU3", "Font_Name"), "<missing>");
}

TEST_F(WindowSettingsTest, AFileThatIsNotAProfileIsNeverWritten)
{
    // A valid SQLite database that even has a KARU3 row for Pos_Left, with 16 as four
    // little-endian bytes, must be refused just like plain text.
    const char* foreign_sql =
        "CREATE TABLE profile (app TEXT, key TEXT, val BLOB);"
        "INSERT INTO profile VALUES ('KARU3', 'Pos_Left', x'10000000');";
    for (bool database : {false, true}) {
        std::remove(ini_path.c_str());
        if (database) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(ini_path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, foreign_sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            write_bytes(ini_path, "[KARU3]\r\nPos_Left=16\r\n");
        }
        std::string before = read_file(ini_path);
        clear_settings(&WindowSettings);
        EXPECT_EQ(load_window_settings(&WindowSettings, ini_path), -1);
        // The result is the number of values taken, so a profile that cannot be opened gives 0
        // here, not -1.
        EXPECT_EQ(load_global_settings(), 0);
        EXPECT_EQ(record_text(WindowSettings), "0 0 0 0 000000 0 000000 0 0 [] 0");
        fill(&WindowSettings, "10.Helv");
        EXPECT_EQ(save_window_settings(&WindowSettings, ini_path), -1);
        EXPECT_EQ(write_ini("Global", "No_Drive", le32(8).data(), 4), -1);
        EXPECT_EQ(read_file(ini_path), before) << (database ? "database" : "text");
        EXPECT_EQ(ini_is_open, 0u);
    }
}
