// PrfOpenProfile: names, new files, and files that are not ours.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/prf.h"
#include "tests/platform/prf/prf_fixture.h"

namespace fs = std::filesystem;

using PrfOpen = PrfDir;

// Writes one value through a fresh handle and reads it back through another one.
static bool stores_and_reads(const std::string& name)
{
    // Returns false if either open is refused. The first handle is closed before the second opens,
    // so the value has to come back from storage; a database held just in memory would fail here.
    HINI w = PrfOpenProfile(0, name.c_str());
    if (!w) return false;
    bool wrote = PrfWriteProfileData(w, "App", "Key", "abc", 3);
    PrfCloseProfile(w);
    HINI r = PrfOpenProfile(0, name.c_str());
    if (!r) return false;
    char buf[8] = {};
    // The length goes in as the buffer size, 8, and comes out as the stored size, which must be
    // exactly 3.
    ULONG len = sizeof buf;
    bool read = PrfQueryProfileData(r, "App", "Key", buf, &len);
    PrfCloseProfile(r);
    return wrote && read && len == 3 && memcmp(buf, "abc", 3) == 0;
}

// Builds a database through plain SQLite, without the profile code. The function returns void
// because the ASSERT macros need that; a failure ends this helper but not its caller, though the
// test is still marked as failed.
static void sql(const std::string& file, const char* statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(PrfOpen, RefusesNamesThatCannotBeAProfile)
{
    fs::create_directory(path("subdir"));
    // Covers the empty name, a directory with and without a trailing slash, a file whose parent is
    // missing, and the two dot entries.
    const std::vector<std::string> names = {
        "",         path("subdir"), path("subdir") + "/", path("missing-dir/KARU3.INI"),
        dir + "/.", dir + "/..",
    };
    for (const std::string& name : names) {
        EXPECT_EQ(PrfOpenProfile(0, name.c_str()), NULLHANDLE) << "[" << name << "]";
    }
    EXPECT_EQ(PrfOpenProfile(0, nullptr), NULLHANDLE);
    // A refused open must not have created the missing parent directory on the way.
    EXPECT_FALSE(fs::exists(path("missing-dir")));
}

TEST_F(PrfOpen, NewFileIsPrivateAndUsesARollbackJournal)
{
    // With the mask cleared, the mode seen below is the one the profile code asked for; under a
    // usual mask a file created too openly could look tighter than it is. The mask belongs to the
    // whole process, so it is put back right after the open.
    mode_t old = umask(0);
    HINI h = PrfOpenProfile(0, path("KARU3.INI").c_str());
    umask(old);
    ASSERT_NE(h, NULLHANDLE);
    // The length is passed as 4 because the value holds zero bytes, which would end a C string
    // after its first byte.
    ASSERT_TRUE(PrfWriteProfileData(h, "KARU3", "Pos_Left", "\x10\0\0\0", 4));

    struct stat st;
    ASSERT_EQ(stat(path("KARU3.INI").c_str(), &st), 0);
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so those must be
    // unset as well.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // While our handle is open: no write-ahead log or shared-memory file beside it.
    EXPECT_FALSE(fs::exists(path("KARU3.INI-wal")));
    EXPECT_FALSE(fs::exists(path("KARU3.INI-shm")));
    EXPECT_FALSE(fs::exists(path("KARU3.INI-journal")));  // each write has committed

    // Looks at the file through a separate SQLite connection while the profile handle is still
    // open, so the written value must already be committed and readable by others.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("KARU3.INI").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // Write-ahead logging is recorded in the database file itself, so a new connection would
    // report "wal" here if the profile had been switched to it.
    EXPECT_STREQ((const char*)sqlite3_column_text(s, 0), "delete");
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT hex(value) FROM profile WHERE key = 'Pos_Left'", -1,
                                 &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // hex() shows the stored bytes in order, 10 00 00 00, which proves that the zero bytes
    // survived and nothing was appended.
    EXPECT_STREQ((const char*)sqlite3_column_text(s, 0), "10000000");
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_TRUE(PrfCloseProfile(h));
}

TEST_F(PrfOpen, RelativeAndUriLikeNamesArePlainFilesInTheWorkingDirectory)
{
    std::string cwd = fs::current_path();
    fs::create_directory(path("work"));
    ASSERT_EQ(chdir(path("work").c_str()), 0);
    // SQLite itself gives several of these a special meaning: ":memory:" opens a database without
    // a file, and with URI names enabled "file:" is a prefix and "?mode=memory" an option. Here
    // they must be literal file names.
    const std::vector<std::string> names = {"rel.ini",       "file:x",   "file:y.ini?mode=memory",
                                            "file::memory:", ":memory:", "sub/../nested.ini"};
    // The directory has to exist for "sub/../nested.ini" to resolve; the file then lands in the
    // working directory as nested.ini.
    fs::create_directory("sub");
    for (const std::string& name : names) {
        EXPECT_TRUE(stores_and_reads(name)) << name;
        std::string on_disk = name == "sub/../nested.ini" ? "nested.ini" : name;
        EXPECT_TRUE(fs::is_regular_file(path("work/" + on_disk))) << name;
    }
    // The working directory is shared by the whole process, so it is restored before the remaining
    // checks, which use full paths.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // Every one of them stayed a file of its own in that directory, none went elsewhere.
    EXPECT_FALSE(fs::exists(cwd + "/rel.ini"));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(path("work")))
        if (entry.is_regular_file()) files++;
    // Six names must give six regular files; the directory sub is not counted. A leftover journal
    // or a name cut down to something like "y.ini" would show up as a wrong count or a missing
    // file.
    EXPECT_EQ(files, names.size());
}

TEST_F(PrfOpen, EmptyFileBecomesAProfileAndKeepsItsMode)
{
    write_bytes(path("empty.ini"), "");
    // 0640 differs from the 0600 given to new files, so a profile that reset the mode of an
    // existing file would be noticed. An explicit chmod is not narrowed by the umask.
    chmod(path("empty.ini").c_str(), 0640);
    EXPECT_TRUE(stores_and_reads(path("empty.ini")));
    struct stat st;
    ASSERT_EQ(stat(path("empty.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Each fixture builds a file that must be refused and must never change.
struct ForeignFile {
    // Used both as the file's base name and as the label in failure messages.
    const char* name;
    // Receives the full path and must leave a finished, closed file there, since its bytes and
    // times are recorded straight afterwards.
    std::function<void(const std::string&)> make;
};

TEST_F(PrfOpen, FilesThatAreNotOursAreRefusedAndLeftByteForByte)
{
    // The cases move step by step closer to a real profile, from plain text to a database with the
    // right table and mark but extra objects, so that each stage of recognition is tried.
    const std::vector<ForeignFile> files = {
        {"text", [](const std::string& f) { write_bytes(f, "[KARU3]\nPos_Left=16\n"); }},
        {"binary",
         [](const std::string& f) {
             // A repeatable pattern without any file signature: the bytes start 7, 138, 13, as
             // each step adds 131 modulo 256.
             std::string b(5000, '\0');
             for (size_t i = 0; i < b.size(); i++)
                 b[i] = (char)(i * 131 + 7);
             write_bytes(f, b);
         }},
        {"broken database",
         [](const std::string& f) {
             // The 15 characters and the zero byte form SQLite's 16-byte file signature. The zero
             // is pushed separately because building a string from a literal stops at it. The
             // remaining 4080 bytes are junk, so the file looks right at first glance and fails on
             // reading.
             std::string b = "SQLite format 3";
             b.push_back('\0');
             b += std::string(4096 - b.size(), '\xEE');
             write_bytes(f, b);
         }},
        {"another program's database",
         [](const std::string& f) {
             sql(f,
                 "CREATE TABLE settings (name TEXT, value TEXT);"
                 "INSERT INTO settings VALUES ('colour', 'blue');");
         }},
        {"same table name, other columns",
         [](const std::string& f) {
             // The table name matches but the columns do not, so checking that a table called
             // profile exists is not enough.
             sql(f, "CREATE TABLE profile (application TEXT, key TEXT, value TEXT, extra INT);");
         }},
        {"an empty database with a header",
         [](const std::string& f) { sql(f, "PRAGMA user_version = 7;"); }},
        {"our table without our mark",
         [](const std::string& f) {
             // The table statement is the same as in the next case, but no application_id is set,
             // so matching columns alone must not be accepted.
             sql(f,
                 "CREATE TABLE profile (application TEXT NOT NULL, key TEXT NOT NULL, value "
                 "BLOB NOT NULL, PRIMARY KEY (application, key)) WITHOUT ROWID;");
         }},
        {"our table with a trigger beside it",
         [](const std::string& f) {
             // Here both the table and the application_id are present; what sets the file apart is
             // the additional table and the trigger, which would run on inserts into profile.
             sql(f,
                 "CREATE TABLE profile (application TEXT NOT NULL, key TEXT NOT NULL, value "
                 "BLOB NOT NULL, PRIMARY KEY (application, key)) WITHOUT ROWID;"
                 "PRAGMA application_id = 1262572083;"
                 "CREATE TABLE log (x);"
                 "CREATE TRIGGER t AFTER INSERT ON profile BEGIN INSERT INTO log VALUES (1);"
                 " END;");
         }},
    };
    for (const ForeignFile& ff : files) {
        std::string f = path(std::string(ff.name) + ".ini");
        ff.make(f);
        std::string before = read_file(f);
        struct stat st0;
        ASSERT_EQ(stat(f.c_str(), &st0), 0);
        HINI h = PrfOpenProfile(0, f.c_str());
        EXPECT_EQ(h, NULLHANDLE) << ff.name;
        // Reached just when a file was wrongly accepted: the write then lets the byte comparison
        // show whether real damage would follow.
        if (h) {
            PrfWriteProfileData(h, "App", "Key", "x", 1);
            PrfCloseProfile(h);
        }
        EXPECT_EQ(read_file(f), before) << ff.name;
        struct stat st1;
        ASSERT_EQ(stat(f.c_str(), &st1), 0);
        EXPECT_EQ(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec) << ff.name;
        // Nanoseconds are compared too, since a rewrite with identical bytes within the same
        // second would pass the other checks.
        EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec) << ff.name;
        EXPECT_EQ(st1.st_mode, st0.st_mode) << ff.name;
        EXPECT_FALSE(fs::exists(f + "-journal")) << ff.name;
        EXPECT_FALSE(fs::exists(f + "-wal")) << ff.name;
    }
}

TEST_F(PrfOpen, RefusesASymlinkButFollowsSymlinkedDirectories)
{
    ASSERT_TRUE(stores_and_reads(path("real.ini")));
    std::string before = read_file(path("real.ini"));

    fs::create_symlink(path("real.ini"), path("link.ini"));
    EXPECT_EQ(PrfOpenProfile(0, path("link.ini").c_str()), NULLHANDLE);
    // The link's target does not exist, so an open that followed it would create absent.ini; the
    // check below makes sure that it did not.
    fs::create_symlink(path("absent.ini"), path("dangling.ini"));
    EXPECT_EQ(PrfOpenProfile(0, path("dangling.ini").c_str()), NULLHANDLE);
    EXPECT_FALSE(fs::exists(path("absent.ini")));
    EXPECT_EQ(read_file(path("real.ini")), before);

    // A symlink higher up is a directory like any other (a home directory may be one).
    fs::create_directory(path("target"));
    // The rule against links applies to the last part of the path; here a parent is the link, and
    // the file must appear in the directory it points to.
    fs::create_directory_symlink(path("target"), path("dirlink"));
    EXPECT_TRUE(stores_and_reads(path("dirlink/via.ini")));
    EXPECT_TRUE(fs::is_regular_file(path("target/via.ini")));
}

TEST_F(PrfOpen, ExistingProfileIsOpenedAgainWithItsValues)
{
    ASSERT_TRUE(stores_and_reads(path("KARU3.INI")));
    HINI h = PrfOpenProfile(0, path("KARU3.INI").c_str());
    ASSERT_NE(h, NULLHANDLE);
    ULONG len = 0;
    // This is the third open of the same file, and the size is queried without fetching the data;
    // 3 is the length of "abc".
    EXPECT_TRUE(PrfQueryProfileSize(h, "App", "Key", &len));
    EXPECT_EQ(len, 3u);
    EXPECT_TRUE(PrfCloseProfile(h));
}
