// Profile values as a hostile database holds them: wrong lengths, texts without a NUL, huge
// and negative numbers, values of other SQLite types, missing rows, files that are not a
// profile. What is read fits its field and is checked; the shutdown's write-back keeps every
// value that was good; a file that is not a profile is never changed.
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/prf.h"
#include "settings/globalset.h"
#include "settings/profile.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "window/winpos.h"

using Rows = std::map<std::pair<std::string, std::string>, std::string>;

// A table name is picked with the low five bits of one byte modulo the 19 entries, so 19 to 31
// wrap round to the first 13 names and those come up twice as often.
static const char* const kKeys[] = {
    "Pos_Left",   "Pos_Bottom",   "Pos_Lenght",       "Pos_Height",   "Col_Background",
    "Bar_Height", "Bar_Col",      "Bar_Index",        "Bar_Index1",   "Font_Name",
    "Prozent",    "Auto_Start",   "Mousing_Scan_yes", "Start_LW_yes", "Start_Drive",
    "No_Drive",   "Max_Path_Len", "DruckerName",      "slice_colors",
};

// A column's bytes, NULs inside a text included.
static std::string column(sqlite3_stmt* st, int i)
{
    // The blob call has to come before the byte count: it turns a number into text first, and the
    // count is then that text's length. An integer 1234 thus arrives as the four bytes "1234".
    // NULL and an empty blob give a null pointer, hence the empty string.
    const void* v = sqlite3_column_blob(st, i);
    return std::string(v ? (const char*)v : "", (size_t)sqlite3_column_bytes(st, i));
}

// Every row as raw bytes, read the way the profile reads them; empty when it cannot be read.
static Rows read_rows(const std::string& file, bool* ok)
{
    Rows rows;
    sqlite3* db = nullptr;
    *ok = false;
    // Read-only, so that looking at the file neither creates nor changes it.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Fails when the file is no database or has no profile table, which leaves *ok false.
        if (sqlite3_prepare_v2(db, "SELECT application, key, value FROM profile", -1, &st,
                               nullptr) == SQLITE_OK) {
            *ok = true;
            while (sqlite3_step(st) == SQLITE_ROW)
                rows[{column(st, 0), column(st, 1)}] = column(st, 2);
        }
        sqlite3_finalize(st);
    }
    // SQLite usually hands out a handle even when opening fails, so the close is outside the
    // branch.
    sqlite3_close(db);
    return rows;
}

// A profile made by the store itself, then filled with rows of any type straight through SQLite.
static void make_profile(const std::string& file, FuzzedDataProvider& in, int variant)
{
    // Opening a name that does not exist yet lets the store lay out its own table; it is closed
    // again before SQLite writes to the file directly.
    HINI h = PrfOpenProfile(0, file.c_str());
    FUZZ_CHECK(h != 0);
    PrfCloseProfile(h);
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
    // Variants 1 and 2 keep the profile table but make the file a foreign one, by its application
    // id or by an extra table. Loading must refuse both.
    if (variant == 1) sqlite3_exec(db, "PRAGMA application_id = 7", nullptr, nullptr, nullptr);
    if (variant == 2) sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO profile VALUES (?1, ?2, ?3)", -1, &st, nullptr);
    // At most 24 rows, fewer when the input runs out, since a used-up provider would only repeat
    // the same values.
    int count = in.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < count && in.remaining_bytes() > 0; i++) {
        // One byte steers both names: 0x80 a random application, else 0x40 "Global", else "KARU3";
        // 0x20 a random key, else one from the table. 0x14 gives "KARU3" and 20 % 19 = 1,
        // "Pos_Bottom".
        uint8_t pick = in.ConsumeIntegral<uint8_t>();
        std::string app = pick & 0x80   ? in.ConsumeRandomLengthString(16)
                          : pick & 0x40 ? "Global"
                                        : "KARU3";
        std::string key = pick & 0x20 ? in.ConsumeRandomLengthString(24)
                                      : kKeys[(pick & 0x1F) % (sizeof kKeys / sizeof *kKeys)];
        // The explicit length keeps NULs inside a name, and SQLITE_TRANSIENT makes SQLite copy the
        // bytes, whose strings end with this pass of the loop.
        sqlite3_bind_text(st, 1, app.c_str(), (int)app.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key.c_str(), (int)key.size(), SQLITE_TRANSIENT);
        std::string bytes;
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0:  // exactly a number's four bytes, the most likely to be taken
                bytes = in.ConsumeBytesAsString(4);
                sqlite3_bind_blob(st, 3, bytes.data(), (int)bytes.size(), SQLITE_TRANSIENT);
                break;
            case 1:
                bytes = in.ConsumeRandomLengthString(300);
                sqlite3_bind_blob(st, 3, bytes.data(), (int)bytes.size(), SQLITE_TRANSIENT);
                break;
            case 2:
                bytes = in.ConsumeRandomLengthString(300);
                sqlite3_bind_text(st, 3, bytes.data(), (int)bytes.size(), SQLITE_TRANSIENT);
                break;
            case 3:
                // Numbers are read back as their decimal text, so most have the wrong length, but
                // one such as 1234 has four bytes and counts as a good value.
                sqlite3_bind_int64(st, 3, in.ConsumeIntegral<int64_t>());
                break;
            default:
                sqlite3_bind_double(st, 3, in.ConsumeFloatingPoint<double>());
                break;
        }
        sqlite3_step(st);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The field that belongs to a row of window_keys, as raw 32 bits, so that a stored -1 compares as
// 0xFFFFFFFF. Row 9 must not be asked for: it would fall into the default and give Prozent. The
// loops below skip it.
static ULONG number_field(const WindowSettingsRec& s, int row)
{
    switch (row) {
        case 0:
            return (ULONG)s.Pos_Left.load();
        case 1:
            return (ULONG)s.Pos_Bottom.load();
        case 2:
            return (ULONG)s.Pos_Lenght.load();
        case 3:
            return (ULONG)s.Pos_Height.load();
        case 4:
            return s.Col_Background.load();
        case 5:
            return (ULONG)s.Bar_Height.load();
        case 6:
            return s.Bar_Col.load();
        case 7:
            return (ULONG)s.Bar_Index.load();
        case 8:
            return (ULONG)s.Bar_Index1.load();
        default:
            return (ULONG)s.Prozent.load();
    }
}

// Whether the stored row must survive loading unchanged: present, exactly four bytes and, for row
// 8, at most 15. As the value is unsigned, a negative index fails too. *value is left unset when
// the row is missing or has another length.
static bool good_number(const Rows& rows, int row, ULONG* value)
{
    auto it = rows.find({"KARU3", window_keys[row].key_name});
    if (it == rows.end() || it->second.size() != 4) return false;
    memcpy(value, it->second.data(), 4);
    return row != 8 || *value <= 15;  // Bar_Index1 names an entry of the default table
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = fuzz_home() + "/KARU3.INI";
    // The name is the same for each input, so the file of the previous one has to go first.
    unlink(file.c_str());
    FuzzedDataProvider in(data, size);
    int variant = in.ConsumeIntegralInRange(0, 3);
    std::string junk;
    if (variant == 3) {
        junk = in.ConsumeRandomLengthString(4096);  // not a database at all
        fuzz_write_file(file, junk);
    } else {
        make_profile(file, in, variant);
    }
    // Taken after the file is finished and before the program opens it, for the byte-by-byte
    // comparison at the end.
    std::string before_bytes = fuzz_read_file(file);
    // An empty file is a new profile, as SQLite sees it too.
    bool ours = variant == 0 || (variant == 3 && junk.empty());
    bool readable = false;
    Rows before = read_rows(file, &readable);

    // Globals outlive one input in the same process; without this a value from the previous one
    // could pass for a loaded one.
    set_defaults();
    log_path = fuzz_home() + "/KARU3.LOG";
    trace_on = getenv("FUZZ_DEBUG") ? 1 : 0;  // each trace line pauses 40 ms
    static WindowSettingsRec ws;
    int loaded = load_window_settings(&ws, file);
    load_global_settings();
    // Checked both ways: a good profile must load and a foreign one must be refused.
    FUZZ_CHECK((loaded == 0) == ours);

    // The NUL must lie within the array itself, however long the stored text was. These four
    // checks hold for refused files as well.
    FUZZ_CHECK(memchr(ws.Font_Name, 0, sizeof ws.Font_Name) != nullptr);
    FUZZ_CHECK(memchr(DruckerName, 0, sizeof DruckerName) != nullptr);
    FUZZ_CHECK(Start_Drive >= 'A' && Start_Drive <= 'Z');
    FUZZ_CHECK((No_Drive & ~NO_DRIVE_BITS) == 0);
    if (ours) {
        FUZZ_CHECK(ws.Bar_Index1 >= 0 && ws.Bar_Index1 <= 15);
        for (int row = 0; row < WINDOW_KEY_COUNT; row++) {
            ULONG value;
            if (row == 9) continue;
            // A good value must arrive exactly and a missing row must give its default. For a row
            // that is there but unusable, no particular value is demanded here.
            if (good_number(before, row, &value))
                FUZZ_CHECK(number_field(ws, row) == value);
            else if (!before.count({"KARU3", window_keys[row].key_name}))
                FUZZ_CHECK(number_field(ws, row) == window_keys[row].default_value);
        }
        auto nd = before.find({"Global", "No_Drive"});
        if (nd != before.end() && nd->second.size() == 4) {
            ULONG v;
            memcpy(&v, nd->second.data(), 4);
            // Bits outside NO_DRIVE_BITS are dropped and the rest is kept; the value as a whole is
            // not rejected.
            FUZZ_CHECK(No_Drive == (v & NO_DRIVE_BITS));
        }
    }

    // Saving is tried after a refused load too, since that is what shows a foreign file stays
    // untouched.
    int saved = save_window_settings(&ws, file);
    if (getenv("FUZZ_DEBUG")) fprintf(stderr, "load %d save %d\n", loaded, saved);
    // The profile must be closed before the file is read again below.
    close_ini();
    if (!ours) {
        FUZZ_CHECK(fuzz_read_file(file) == before_bytes);  // never written into
        return 0;
    }
    Rows after = read_rows(file, &readable);
    FUZZ_CHECK(readable);
    for (int row = 0; row < WINDOW_KEY_COUNT; row++) {
        if (row == 9) continue;
        auto key = std::make_pair(std::string("KARU3"), std::string(window_keys[row].key_name));
        ULONG value;
        auto was = before.find(key), now = after.find(key);
        // Printed before the check that would end the run, so the failing row is known.
        if (now == after.end() || now->second.size() != 4)
            fprintf(stderr, "row %s: %s before, %zu bytes after\n", key.second.c_str(),
                    was == before.end() ? "missing" : std::to_string(was->second.size()).c_str(),
                    now == after.end() ? (size_t)0 : now->second.size());
        FUZZ_CHECK(now != after.end() && now->second.size() == 4);
        // Good rows keep their bytes. The others need only be four bytes that match memory: a
        // three-byte Bar_Height must come back as the number now in ws.
        if (good_number(before, row, &value)) FUZZ_CHECK(now->second == was->second);
        memcpy(&value, now->second.data(), 4);
        FUZZ_CHECK(value == number_field(ws, row));
    }
    // Every other application's rows stay as they were.
    for (const auto& [key, value] : before)
        if (key.first != "KARU3") FUZZ_CHECK(after.count(key) && after.at(key) == value);
    return 0;
}
