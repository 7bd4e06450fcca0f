// load_global_settings: the "Global" keys into their globals, each value checked.
#include "settings/globalset.h"
#include "tests/unit/settings/profile_fixture.h"

using GlobalSettings = ProfileTest;

// The seven globals as one comparable line.
static std::string globals_text()
{
    char buf[160];
    snprintf(buf, sizeof buf, "%u %u %u %c %08X %u [%s]", (unsigned)Auto_Start.load(),
             (unsigned)Mousing_Scan_yes.load(), (unsigned)Start_LW_yes.load(), Start_Drive.load(),
             (unsigned)No_Drive.load(), (unsigned)Max_Path_Len.load(), DruckerName);
    return buf;
}

static std::string u16(USHORT v)
{
    return std::string((const char*)&v, 2);
}

TEST_F(GlobalSettings, ANewProfileKeepsTheStartupValues)
{
    EXPECT_EQ(load_global_settings(), 0);
    EXPECT_EQ(globals_text(), "1 1 1 C 00000000 0 [karu3.dat]");
}

TEST_F(GlobalSettings, ProfileThatCannotBeOpenedKeepsThemTooAndTracesEachRead)
{
    write_bytes(ini_path, "\x01\x02\x03 no database");
    trace_on = 1;
    EXPECT_EQ(load_global_settings(), 0);
    EXPECT_EQ(globals_text(), "1 1 1 C 00000000 0 [karu3.dat]");
    // "Error OPEN" has no line end, so the twelve (with "Spalten", "Scan_Save", "Exclude",
    // "Exclude_Caches" and "Read_Only") run on in one line of the log.
    std::string log = read_file(log_path);
    size_t count = 0;
    for (size_t at = log.find("load_ini       |profile     |0248| Error OPEN");
         at != std::string::npos;
         at = log.find("load_ini       |profile     |0248| Error OPEN", at + 1))
        count++;
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(read_file(ini_path), "\x01\x02\x03 no database");
}

TEST_F(GlobalSettings, StoredValuesAreTakenInTheirWidths)
{
    char printer[64] = {};
    strcpy(printer, "/tmp/report.txt");
    ASSERT_EQ(write_ini("Global", "Auto_Start", u16(0).data(), 2), 0);
    ASSERT_EQ(write_ini("Global", "Mousing_Scan_yes", u16(0).data(), 2), 0);
    ASSERT_EQ(write_ini("Global", "Start_LW_yes", u16(0).data(), 2), 0);
    ASSERT_EQ(write_ini("Global", "Start_Drive", "T", 1), 0);
    ASSERT_EQ(write_ini("Global", "No_Drive", le32(28).data(), 4), 0);
    ASSERT_EQ(write_ini("Global", "Max_Path_Len", le32(20).data(), 4), 0);
    ASSERT_EQ(write_ini("Global", "DruckerName", printer, 64), 0);
    EXPECT_EQ(load_global_settings(), 7);
    EXPECT_EQ(globals_text(), "0 0 0 T 0000001C 20 [/tmp/report.txt]");
}

// Each case stores one key and names what the globals read afterwards.
TEST_F(GlobalSettings, ValuesAreCheckedWhereTheyAreRead)
{
    struct Case {
        const char* key;
        std::string bytes;
        int taken;
        const char* globals;
    };
    const std::string defaults = "1 1 1 C 00000000 0 [karu3.dat]";
    std::string no_nul(64, 'x');
    std::string printer_with_tail = std::string("lpt1") + '\0' + std::string(59, 'z');
    const std::vector<Case> cases = {
        {"Start_Drive", "d", 1, "1 1 1 D 00000000 0 [karu3.dat]"},
        {"Start_Drive", "Z", 1, "1 1 1 Z 00000000 0 [karu3.dat]"},
        {"Start_Drive", "1", 0, defaults.c_str()},
        {"Start_Drive", std::string(1, '\0'), 0, defaults.c_str()},
        {"Start_Drive", "\xC4", 0, defaults.c_str()},
        {"Start_Drive", "DE", 0, defaults.c_str()},
        {"No_Drive", le32(0xFFFFFFFF), 1, "1 1 1 C 03FFFFFC 0 [karu3.dat]"},
        {"No_Drive", le32(0x00000003), 1, defaults.c_str()},
        {"No_Drive", le32(0x04000010), 1, "1 1 1 C 00000010 0 [karu3.dat]"},
        {"No_Drive", "\x1C", 0, defaults.c_str()},
        {"Max_Path_Len", le32(7) + "!", 0, defaults.c_str()},
        {"Auto_Start", std::string(1, '\0'), 0, defaults.c_str()},
        {"Auto_Start", le32(0), 0, defaults.c_str()},
        {"DruckerName", no_nul, 0, defaults.c_str()},
        {"DruckerName", no_nul + '\0', 0, defaults.c_str()},
        {"DruckerName", std::string("PRN") + '\0', 1, "1 1 1 C 00000000 0 [PRN]"},
        {"DruckerName", printer_with_tail, 1, "1 1 1 C 00000000 0 [lpt1]"},
        {"DruckerName", std::string(1, '\0'), 1, "1 1 1 C 00000000 0 []"},
    };
    for (const Case& c : cases) {
        SetUp();  // a fresh profile and the start-up values for every case
        ASSERT_EQ(write_ini("Global", c.key, c.bytes.data(), (ULONG)c.bytes.size()), 0);
        EXPECT_EQ(load_global_settings(), c.taken) << c.key << " " << c.bytes.size();
        EXPECT_EQ(globals_text(), c.globals) << c.key << " " << c.bytes.size();
        // Whatever was stored, the name ends inside its 64 bytes, and nothing of a tail
        // behind its NUL is kept.
        EXPECT_EQ(DruckerName[63], '\0');
        size_t len = strlen(DruckerName);
        EXPECT_EQ(std::string(DruckerName + len, 64 - len), std::string(64 - len, '\0'));
    }
}

// The stored exclusions: patterns each with its NUL, the cache switch in two bytes; a pattern
// that is no usable glob is dropped, a switch other than 0 or 1 counts as missing.
TEST_F(GlobalSettings, ExclusionsAreReadAndCheckedWhereTheyAreRead)
{
    std::string patterns("*.o\0[bad\0/var/cache\0", 20);
    ASSERT_EQ(write_ini("Global", "Exclude", patterns.data(), (ULONG)patterns.size()), 0);
    ASSERT_EQ(write_ini("Global", "Exclude_Caches", u16(2).data(), 2), 0);
    EXPECT_EQ(load_global_settings(), 1);
    EXPECT_EQ(Exclude_Patterns, (std::vector<std::string>{"*.o", "/var/cache"}));
    EXPECT_EQ(Exclude_Caches.load(), 0);
    ASSERT_EQ(write_ini("Global", "Exclude_Caches", u16(1).data(), 2), 0);
    EXPECT_EQ(load_global_settings(), 2);
    EXPECT_EQ(Exclude_Caches.load(), 1);
}

// The read-only box: a profile from before it has no key and leaves removal allowed; a value
// of another width counts as missing.
TEST_F(GlobalSettings, ReadOnlyIsOffWithoutItsKeyAndTakenInTwoBytes)
{
    EXPECT_EQ(load_global_settings(), 0);
    EXPECT_EQ(Read_Only_Box.load(), 0);
    ASSERT_EQ(write_ini("Global", "Read_Only", le32(1).data(), 4), 0);
    EXPECT_EQ(load_global_settings(), 0);
    EXPECT_EQ(Read_Only_Box.load(), 0);
    ASSERT_EQ(write_ini("Global", "Read_Only", u16(1).data(), 2), 0);
    EXPECT_EQ(load_global_settings(), 1);
    EXPECT_EQ(Read_Only_Box.load(), 1);
    EXPECT_EQ(Read_Only.load(), 0) << "the stored box is not the run's --read-only";
}
