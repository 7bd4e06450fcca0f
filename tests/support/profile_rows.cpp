/*
 * Opens a profile as an SQLite database, expects the first row of its integrity check to read
 * "ok", then collects the profile table into a map.
 */
#include "tests/support/profile_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

std::map<std::string, std::string> profile_rows(const std::string& ini, bool roll_back)
{
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    int mode = roll_back ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    EXPECT_EQ(sqlite3_open_v2(ini.c_str(), &db, mode, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ((const char*)sqlite3_column_text(st, 0), "ok");
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT application, key, value FROM profile", -1, &st, nullptr);
    // Values are taken as blobs with their byte count, so zero bytes inside them survive;
    // application and key are read as C strings and end at the first one.
    while (sqlite3_step(st) == SQLITE_ROW)
        rows[std::string((const char*)sqlite3_column_text(st, 0)) + "/" +
             (const char*)sqlite3_column_text(st, 1)] =
            std::string((const char*)sqlite3_column_blob(st, 2),
                        (size_t)sqlite3_column_bytes(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}
