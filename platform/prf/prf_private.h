// What the profile topics share: the handle record, the handle table and the schema.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/prf.h"

// One open profile. Calls on the same handle from several threads take turns on `lock`.
struct PrfProfile {
    std::mutex lock;
    std::string path;                // the file, for the wait on another holder
    sqlite3* db = nullptr;           // nullptr once closed
    sqlite3_stmt* select = nullptr;  // value of (application, key)
    sqlite3_stmt* upsert = nullptr;  // store (application, key, value)
    sqlite3_stmt* begin = nullptr;   // BEGIN IMMEDIATE
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
};

// The only table of a profile; a file whose schema is anything else is not ours.
extern const char prf_create_table[];
// Marks the file as a profile in the database header.
constexpr int prf_application_id = 0x4B415233;
// How long a call waits for another instance that holds the file; once one call has waited
// that long in vain, later calls on the same file wait only briefly until it answers again,
// so a run goes on with what it has instead of waiting at every value.
constexpr int prf_busy_timeout_ms = 5000;
constexpr int prf_brief_wait_ms = 100;

// Makes the calls of db wait for another holder of the file `path` (which must outlive db).
void prf_wait_for_holder(sqlite3* db, const std::string* path);
// The file has answered a call: the next wait on it is a whole one again.
void prf_answered(const std::string& path);

// Enters a freshly opened profile into the table and returns its handle.
HINI prf_register(std::unique_ptr<PrfProfile> profile);
// The profile of a handle, or nullptr for a handle that is not open.
std::shared_ptr<PrfProfile> prf_lookup(HINI hini);
// Takes a handle out of the table; nullptr when it was not open.
std::shared_ptr<PrfProfile> prf_unregister(HINI hini);
// Finalizes the statements and closes the database of a profile.
void prf_release(PrfProfile* profile);
