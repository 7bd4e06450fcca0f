// PrfOpenProfile: finds, creates and checks the profile file before it is used.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/dos/dos_handlers.h"
#include "platform/prf/prf_private.h"

const char prf_create_table[] =
    "CREATE TABLE profile (application TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
    "PRIMARY KEY (application, key)) WITHOUT ROWID";

// KIND_INTERRUPTED: a write was cut short (the writer died) and left a journal that only a
// read-write handle may roll back.
enum FileKind { KIND_OURS, KIND_EMPTY, KIND_FOREIGN, KIND_INTERRUPTED };

// The absolute name of the profile, its directory resolved, its last component kept as
// given; "" for a name that cannot be a profile. The result always begins with '/', so
// SQLite never reads it as a URI, whatever its configuration.
static std::string absolute_name(const char* name)
{
    if (!name || !*name) return "";
    std::string path = name;
    if (path[0] != '/') {
        char* cwd = getcwd(nullptr, 0);  // of any depth
        if (!cwd) return "";
        path = std::string(cwd) + "/" + path;
        free(cwd);
    }
    size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string base = path.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return "";
    // SQLite refuses a symlink anywhere in the name under SQLITE_OPEN_NOFOLLOW; only the
    // file itself must not be one, so the directories are resolved here.
    char* real = realpath(dir.c_str(), nullptr);
    if (!real) return "";
    std::string resolved = real;
    free(real);
    if (resolved != "/") resolved += "/";
    return resolved + base;
}

// Makes sure a regular file is at the name, creating an empty one with mode 0600.
// A file of another user that others may write was planted: its values would be theirs.
static bool acceptable(const std::string& path, const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) {
        dos_refused(path, dos_refusal_text(REFUSED_SYMLINK));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        dos_refused(path, dos_refusal_text(REFUSED_NOT_REGULAR));
        return false;
    }
    if (st.st_uid != geteuid() && (st.st_mode & 022) != 0) {
        dos_refused(path, dos_owner_reason(st.st_uid, true));
        return false;
    }
    return true;
}

static bool ensure_file(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return acceptable(path, st);
    if (errno != ENOENT) return false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    // Another instance may have created it in the meantime.
    return errno == EEXIST && lstat(path.c_str(), &st) == 0 && acceptable(path, st);
}

static bool query_int(sqlite3* db, const char* sql, sqlite3_int64* value)
{
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_ROW;
    if (ok) *value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return ok;
}

static FileKind unreadable(sqlite3* db)
{
    return sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK ? KIND_INTERRUPTED
                                                                    : KIND_FOREIGN;
}

// Reads, never writes: is this our profile, an empty file, or anything else? The caller
// holds a transaction, so all of it is one view of the file.
static FileKind classify_held(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr) !=
        SQLITE_OK)
        return unreadable(db);
    int objects = 0;
    bool ours = true;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        objects++;
        const char* type = (const char*)sqlite3_column_text(stmt, 0);
        const char* name = (const char*)sqlite3_column_text(stmt, 1);
        const char* sql = (const char*)sqlite3_column_text(stmt, 2);
        ours = ours && type && name && sql && std::string(type) == "table" &&
               std::string(name) == "profile" && std::string(sql) == prf_create_table;
    }
    FileKind failed = rc == SQLITE_DONE ? KIND_OURS : unreadable(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failed;

    sqlite3_int64 app_id = 0, pages = 0;
    if (!query_int(db, "PRAGMA application_id", &app_id)) return KIND_FOREIGN;
    if (!query_int(db, "PRAGMA page_count", &pages)) return KIND_FOREIGN;
    if (objects == 0) return pages == 0 ? KIND_EMPTY : KIND_FOREIGN;
    return objects == 1 && ours && app_id == prf_application_id ? KIND_OURS : KIND_FOREIGN;
}

// `path` must outlive the handle: the wait for another holder names the file by it.
static sqlite3* open_db(const std::string* path, int mode)
{
    sqlite3* db = nullptr;
    // No SQLITE_OPEN_URI and no SQLITE_OPEN_CREATE: the file was made by ensure_file.
    if (sqlite3_open_v2(path->c_str(), &db, mode | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    prf_wait_for_holder(db, path);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

static bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// classify_held in a read transaction of its own: another instance may be creating the file.
static FileKind classify(sqlite3* db)
{
    if (!exec(db, "BEGIN")) return KIND_FOREIGN;
    FileKind kind = classify_held(db);
    exec(db, "COMMIT");
    return kind;
}

// Lays the table into an empty file; under the write lock, so two instances that both
// found the file empty create it once. Inside the transaction SQLite already counts one
// page, so emptiness is the file's own size here.
static bool create_schema(sqlite3* db, const std::string& path)
{
    if (!exec(db, "BEGIN IMMEDIATE")) return false;
    FileKind kind = classify_held(db);
    struct stat st;
    bool ok = kind == KIND_OURS;
    if (kind != KIND_OURS && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == 0) {
        std::string app_id = "PRAGMA application_id = " + std::to_string(prf_application_id);
        ok = exec(db, prf_create_table) && exec(db, app_id.c_str());
    }
    if (ok && exec(db, "COMMIT")) return true;
    exec(db, "ROLLBACK");
    return false;
}

static bool prepare(sqlite3* db, const char* sql, sqlite3_stmt** stmt)
{
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
}

static bool prepare_all(PrfProfile* p)
{
    return prepare(p->db, "SELECT value FROM profile WHERE application = ?1 AND key = ?2",
                   &p->select) &&
           prepare(p->db,
                   "INSERT INTO profile (application, key, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (application, key) DO UPDATE SET value = excluded.value",
                   &p->upsert) &&
           prepare(p->db, "BEGIN IMMEDIATE", &p->begin) && prepare(p->db, "COMMIT", &p->commit) &&
           prepare(p->db, "ROLLBACK", &p->rollback);
}

// The database header names its owner: our mark stays in it from the file's creation on.
static bool header_is_ours(const std::string& path)
{
    unsigned char header[100];
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    if (got != (ssize_t)sizeof header || memcmp(header, "SQLite format 3", 16) != 0) return false;
    unsigned long app_id = ((unsigned long)header[68] << 24) | ((unsigned long)header[69] << 16) |
                           ((unsigned long)header[70] << 8) | header[71];
    return app_id == (unsigned long)prf_application_id;
}

// PrfOpenProfile: opens (or creates) the profile at an absolute or working-directory-relative
// name. A symlink, a file that is not a profile, or another program's database is refused and
// left untouched.
HINI PrfOpenProfile(HAB, PCSZ pszFileName)
{
    std::string path = absolute_name(pszFileName);
    if (path.empty() || !ensure_file(path)) return NULLHANDLE;

    // Look at the file read-only first: nothing of a foreign file is touched, not even a
    // journal of its own.
    sqlite3* probe = open_db(&path, SQLITE_OPEN_READONLY);
    if (!probe) return NULLHANDLE;
    FileKind kind = classify(probe);
    sqlite3_close_v2(probe);
    // After an interrupted write of ours the read-write handle below rolls it back.
    if (kind == KIND_FOREIGN || (kind == KIND_INTERRUPTED && !header_is_ours(path))) {
        // A busy profile of ours is no refusal.
        if (!header_is_ours(path)) dos_refused(path, dos_refusal_text(REFUSED_NOT_OUR_PROFILE));
        return NULLHANDLE;
    }

    auto profile = std::make_unique<PrfProfile>();
    profile->path = path;
    profile->db = open_db(&profile->path, SQLITE_OPEN_READWRITE);
    if (!profile->db) return NULLHANDLE;
    // The file may have changed since the probe; look again on the handle that stays.
    kind = classify(profile->db);
    bool ok = kind == KIND_OURS || (kind == KIND_EMPTY && create_schema(profile->db, path));
    // A rollback journal, so that readers never depend on a shared-memory file.
    ok = ok && exec(profile->db, "PRAGMA journal_mode = DELETE") && prepare_all(profile.get());
    if (!ok) {
        prf_release(profile.get());
        return NULLHANDLE;
    }
    prf_answered(path);
    return prf_register(std::move(profile));
}
