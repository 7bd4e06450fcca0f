// A profile that is read-only, held by another process, or deleted or replaced while a run
// holds it open: the run goes on, and no value is overwritten, least of all with zeros.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "tests/support/batch_run.h"
#include "tests/support/child.h"
#include "tests/support/launch.h"
#include "tests/support/profile_rows.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// Values no run would choose by itself, so a value written back by mistake shows; beside each,
// the default a run stores when the profile was gone before it could be read, and the key's own
// default, which a run stores when the file went away between two of its reads.
struct Preset {
    const char* app;
    const char* key;
    uint32_t value;
    uint32_t fallback;
    uint32_t key_default;
};
static const Preset kPreset[] = {
    {"KARU3", "Pos_Left", 111, 10, 16},
    {"KARU3", "Pos_Bottom", 122, 10, 16},
    {"KARU3", "Pos_Lenght", 433, 300, 450},
    {"KARU3", "Pos_Height", 244, 200, 250},
    {"KARU3", "Col_Background", 0x123456, 0x808080, 0x808080},
    {"KARU3", "Bar_Height", 9, 8, 8},
    {"KARU3", "Bar_Col", 0x00ABCDEF, 0x00FF00, 0x00FF00},
    {"KARU3", "Bar_Index1", 5, 1, 1},
};

static const char* const kPosition[] = {"Pos_Left", "Pos_Bottom", "Pos_Lenght", "Pos_Height"};

static void write_preset(const std::string& ini, const char* target)
{
    for (const Preset& p : kPreset)
        put_profile(ini, p.app, p.key, &p.value, 4);
    char name[64] = {};
    snprintf(name, sizeof name, "%s", target);
    put_profile(ini, "Global", "DruckerName", name, sizeof name);
}

// Every preset row that is in the profile holds its preset value (or, where `fallback_too`,
// one of its defaults, never a zero); returns how many are there.
static int rows_as_preset(const std::string& ini, bool fallback_too = false)
{
    int found = 0;
    for (const Preset& p : kPreset) {
        std::string v;
        if (!get_profile(ini, p.app, p.key, &v)) continue;
        found++;
        uint32_t got = 0;
        EXPECT_EQ(v.size(), 4u) << p.key;
        if (v.size() == 4) memcpy(&got, v.data(), 4);
        if (fallback_too && (got == p.fallback || got == p.key_default)) continue;
        EXPECT_EQ(got, p.value) << p.key;
    }
    return found;
}

// Run as another user, whose profile may not be written: it is read, the run goes on, and
// the file keeps every byte.
TEST(ProfileFaults, AReadOnlyProfileIsReadAndNeverWritten)
{
    if (!can_change_user()) GTEST_SKIP() << "needs root to run as another user";
    std::string dir = karu3_test_home() + "/ro";
    BatchFixture f = make_batch_fixture(dir);
    write_preset(f.ini, "ro.dat");
    for (const char* sub : {"/runtime", "/config", "/cache"})
        fs::create_directory(dir + sub);
    give_to(dir, kNobody);
    chmod(karu3_test_home().c_str(), 0711);  // the other user passes through to its files
    chmod(dir.c_str(), 0755);
    chmod((dir + "/runtime").c_str(), 0700);
    chmod(f.ini.c_str(), 0400);
    std::string before = read_file(f.ini);

    Launch l;
    l.env = batch_env(f);
    l.env["XDG_RUNTIME_DIR"] = dir + "/runtime";
    l.env["XDG_CONFIG_HOME"] = dir + "/config";
    l.env["XDG_CACHE_HOME"] = dir + "/cache";
    l.env["HOME"] = dir;
    l.cwd = f.work;
    l.uid = kNobody;
    l.args = {"-E", "T:", "-I" + f.ini};
    Outcome o = run(l);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    // The target came from the profile, so the profile was read.
    EXPECT_EQ(read_file(f.work + "/ro.dat"), expected_report(f.root, "T:"));
    EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
    EXPECT_EQ(read_file(f.ini), before);
    EXPECT_FALSE(fs::exists(f.ini + "-journal"));
}

// Another program's database, to put in the profile's place.
static void write_foreign_db(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine')", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

// The run is stopped as soon as it holds the profile open, the file is taken away or replaced,
// and the run goes on to its end.
TEST(ProfileFaults, DeletedOrReplacedWhileOpenTheRunGoesOnAndWritesNoZeros)
{
    enum Action { DELETE, REPLACE_TEXT, REPLACE_DB };
    struct Case {
        const char* what;
        Action action;
    } cases[] = {
        {"deleted", DELETE},
        {"replaced by a text file", REPLACE_TEXT},
        {"replaced by another program's database", REPLACE_DB},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchFixture f = make_batch_fixture(karu3_test_home() + "/open" + std::to_string(n++));
        write_preset(f.ini, "karu3.dat");
        Launch l;
        l.env = batch_env(f);
        l.cwd = f.work;
        l.args = {"-E", "T:", "-I" + f.ini};
        pid_t pid = launch(l, f.work + "/../err.txt");
        bool caught = wait_until([&] { return holds_open(pid, f.ini); }, 10000);
        kill(pid, SIGSTOP);
        ASSERT_TRUE(caught) << "the run never opened its profile";
        std::string replacement;
        if (c.action == DELETE) {
            fs::remove(f.ini);
        } else {
            std::string tmp = f.ini + ".new";
            if (c.action == REPLACE_TEXT)
                write_text(tmp, "[KARU3]\nPos_Left=1\n");
            else
                write_foreign_db(tmp);
            replacement = read_file(tmp);
            fs::rename(tmp, f.ini);
        }
        kill(pid, SIGCONT);
        int code = wait_child(pid, 20000);
        if (code == -1) kill(pid, SIGKILL);
        EXPECT_EQ(code, 0) << read_file(f.work + "/../err.txt");
        EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root, "T:"));
        if (c.action == DELETE) {
            // Gone before or after it was read: a new profile holds what the run had, never zeros.
            if (fs::exists(f.ini)) rows_as_preset(f.ini, true);
        } else {
            EXPECT_EQ(read_file(f.ini), replacement)
                << "the file in the profile's place was changed";
        }
    }
}

// Another process holds the profile locked, for a moment at the start or through the whole
// run. A moment is waited for and the profile read; a holder that keeps it costs one wait,
// not one per value, and the run goes on with the defaults and changes nothing.
TEST(ProfileFaults, HeldByAnotherProcessForAMomentOrBeyondItsTimeout)
{
    struct Case {
        const char* what;
        int hold_ms;  // -1: until the run has ended
    } cases[] = {{"for a moment", 1500}, {"through the whole run", -1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchFixture f = make_batch_fixture(karu3_test_home() + "/busy" + std::to_string(n++));
        write_preset(f.ini, "busy.dat");
        std::string before = read_file(f.ini);
        int ready[2], done[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(done), 0);
        pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(f.ini.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
                _exit(2);
            if (write(ready[1], "r", 1) != 1) _exit(3);
            if (c.hold_ms >= 0) {
                usleep((useconds_t)c.hold_ms * 1000);
            } else {
                char go;
                if (read(done[0], &go, 1) != 1) _exit(4);
            }
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        char r;
        ASSERT_EQ(read(ready[0], &r, 1), 1);
        Launch l;
        l.env = batch_env(f);
        l.cwd = f.work;
        l.args = {"-E", "T:", "-I" + f.ini};
        auto t0 = std::chrono::steady_clock::now();
        Outcome o = run(l, 120000);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_EQ(write(done[1], "g", 1), 1);
        int status = 0;
        waitpid(holder, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder failed";
        for (int fd : {ready[0], ready[1], done[0], done[1]})
            close(fd);
        EXPECT_EQ(o.exit_code, 0) << o.err;
        if (c.hold_ms >= 0) {
            EXPECT_GE(secs, c.hold_ms / 1000.0);
            EXPECT_EQ(read_file(f.work + "/busy.dat"), expected_report(f.root, "T:"))
                << "the profile was not read once it was free";
        } else {
            // One whole wait of 5 s; a wait for each of the thirty-odd values would be minutes.
            EXPECT_LT(secs, 25.0) << "the run waited for the profile again and again";
            EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root, "T:"));
            EXPECT_EQ(read_file(f.ini), before) << "a profile the run never had was changed";
            EXPECT_EQ(rows_as_preset(f.ini), (int)(sizeof kPreset / sizeof kPreset[0]));
        }
    }
}

// The profile's file system is full: the run reads what is there, goes on to its report and
// ends well; the write it tries at the end is refused whole, and the file stays a sound
// profile with every value as it was.
TEST(ProfileFaults, OnAFullFileSystemTheRunGoesOnAndTheProfileStaysWhole)
{
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/fullprof");
    std::string full = f.work + "/../full";
    fs::create_directory(full);
    std::string ini = full + "/profile.ini";
    std::string ini_copy = f.work + "/../profile.copy", err_copy = f.work + "/../err.copy";
    int rc = in_mount_namespace([&] {
        if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) return 77;
        // A position of all four 0 is stored as the default rectangle by any run that can write.
        write_preset(ini, "fromprofile.dat");
        uint32_t zero = 0;
        for (const char* key : kPosition)
            put_profile(ini, "KARU3", key, &zero, 4);
        std::string block(4096, 'f');
        int fd = open((full + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return 78;
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, "f", 1) > 0) {
        }
        close(fd);
        Launch l;
        l.env = batch_env(f);
        l.cwd = f.work;
        l.args = {"-E", "T:", "-I" + ini};
        Outcome o = run(l);
        write_text(err_copy, o.err);
        write_text(ini_copy, read_file(ini));
        return o.exit_code;
    });
    if (rc == 77) GTEST_SKIP() << "no private mount namespace with a tmpfs here";
    ASSERT_NE(rc, 78) << "the small file system could not be filled";
    EXPECT_EQ(rc, 0) << read_file(err_copy);
    EXPECT_EQ(read_file(f.work + "/fromprofile.dat"), expected_report(f.root, "T:"))
        << "the profile was not read";

    profile_rows(ini_copy, false);  // a sound file
    std::string v;
    for (const char* key : kPosition) {
        ASSERT_TRUE(get_profile(ini_copy, "KARU3", key, &v)) << key;
        EXPECT_EQ(v, std::string(4, '\0')) << key << ": the full file system took a write";
    }
    for (const Preset& p : kPreset) {
        if (std::string(p.key).rfind("Pos_", 0) == 0) continue;
        ASSERT_TRUE(get_profile(ini_copy, p.app, p.key, &v)) << p.key;
        EXPECT_EQ(v, std::string((const char*)&p.value, 4)) << p.key;
    }
}
