// The real program among hostile files: an object directory, semaphore, trace pipe, log,
// profile or report target that is a symlink, a FIFO, a plain file or another user's is refused
// without being followed, no open waits for a FIFO's other end, and each refusal is named on
// stderr in one line with the reason in words, once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <vector>

#include "tests/support/batch_run.h"
#include "tests/support/env.h"
#include "tests/support/launch.h"

namespace fs = std::filesystem;

// Plants an object of one Kind at one Place, starts the program against it and checks its exit
// code, stderr, log and the files around it. Two tables drive this. The rows of kAtOnce pass
// through prepare into one test, which launches all the runs before it waits for the first. The
// rows of kCases each become a test of their own, which runs the program twice over the same
// planted object, once per language. In both, the hostile object and a record of what must not
// change have to exist before the launch, since the checks afterwards compare against them.
enum Place { RUNTIME, SEMAPHORE, PIPE, LOG, PROFILE, REPORT };
// FOREIGN means an object given to kNobody but otherwise of the type the place calls for (a
// directory, a FIFO, a file or a real profile), so the owner is what is wrong with it. Planting
// one needs the right to change user; without it these cases are left out.
enum Kind { SYMLINK, FIFO, FOREIGN, PLAIN_FILE };

// The exit code tells whether the run can do without the object: 0 for a log or profile, where it
// still writes its report, 1 for the object directory or the report target.
struct AtOnce {
    const char* what;
    Place place;
    Kind kind;
    int exit_code;
};

static const AtOnce kAtOnce[] = {
    {"object directory a symlink", RUNTIME, SYMLINK, 1},
    {"object directory a FIFO", RUNTIME, FIFO, 1},
    {"object directory another user's", RUNTIME, FOREIGN, 1},
    {"log a symlink", LOG, SYMLINK, 0},
    {"log a FIFO", LOG, FIFO, 0},
    {"profile a symlink", PROFILE, SYMLINK, 0},
    {"profile a FIFO", PROFILE, FIFO, 0},
    {"report target a symlink", REPORT, SYMLINK, 1},
    {"report target a FIFO", REPORT, FIFO, 1},
};

// One case made ready: its files, its run, and what it must leave alone.
struct Prepared {
    // Points into kAtOnce, which is static, so it stays valid when the vector of runs grows and
    // moves its elements.
    const AtOnce* c;
    BatchFixture f;
    Launch l;
    std::string victim, victim_before, hostile, elsewhere, err_file;
    // Stays -1 unless the case is a FIFO as report target; the test closes it after the run has
    // ended.
    int reader = -1;
    pid_t pid = -1;
};

// Fills *p instead of returning it because the ASSERT macros need a void function. A failed ASSERT
// leaves only this function, with *p unfilled, so the caller must check HasFatalFailure before
// going on.
static void prepare(const AtOnce& c, int n, Prepared* p)
{
    std::string dir = karu3_test_home() + "/refuse" + std::to_string(n);
    BatchFixture f = make_batch_fixture(dir);
    // A victim the hostile name points at: a profile of ours with a target of its own.
    std::string victim = dir + "/victim.ini";
    // If a symlinked profile were followed, the report would go to this name, so a victim.dat in
    // the work directory gives it away. The whole 64-byte buffer is stored, not just the text.
    char target[64] = "victim.dat";
    put_profile(victim, "Global", "DruckerName", target, sizeof target);
    std::string victim_before = read_file(victim);

    Launch l;
    l.env = batch_env(f);
    l.cwd = f.work;
    // The fixture's profile, unless the profile itself is the hostile object; then the -I argument
    // below names the planted path instead.
    std::string ini = f.ini;
    std::string runtime = dir + "/runtime";
    fs::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    l.env["XDG_RUNTIME_DIR"] = runtime;
    std::string log_dir = f.state + "/karu3";
    fs::create_directories(log_dir);
    std::string hostile;
    switch (c.place) {
        case RUNTIME:
            hostile = runtime + "/karu3";
            break;
        case LOG:
            hostile = log_dir + "/KARU3.LOG";
            break;
        case PROFILE:
            hostile = ini = dir + "/hostile.ini";
            break;
        case REPORT:
            hostile = f.work + "/karu3.dat";
            break;
        case SEMAPHORE:
        case PIPE:
            break;  // not among these cases
    }
    std::string elsewhere = dir + "/elsewhere";
    fs::create_directory(elsewhere);
    int reader = -1;
    // A symlink for the object directory leads to a real, empty directory, so that following it
    // would work and leave objects behind there. At the other places it leads to the victim file,
    // whose bytes are compared later.
    switch (c.kind) {
        case SYMLINK:
            ASSERT_TRUE(plant(PLANT_SYMLINK, hostile, 0, (uid_t)-1,
                              c.place == RUNTIME ? elsewhere : victim));
            break;
        case FIFO:
            ASSERT_TRUE(plant(PLANT_FIFO, hostile, 0600));
            // A reader on the report FIFO: it must get nothing all the same.
            if (c.place == REPORT) reader = open(hostile.c_str(), O_RDONLY | O_NONBLOCK);
            break;
        case FOREIGN:
            ASSERT_TRUE(plant(PLANT_DIR, hostile, 0700, kNobody));
            break;
        case PLAIN_FILE:
            break;  // not among these cases
    }
    l.args = {"-E", "-L", "T:", "-I" + ini};
    *p = {&c, f, l, victim, victim_before, hostile, elsewhere, dir + "/err.txt", reader, -1};
}

// Every case runs at once; each has its own drive, profile and object directory.
TEST(Refused, HostileFilesAreNeitherFollowedNorWaitedFor)
{
    // The vector may move its elements at each emplace_back, so the pointer handed to prepare is
    // good for that one call only.
    std::vector<Prepared> runs;
    int n = 0;
    for (const AtOnce& c : kAtOnce) {
        // Leaves out this row alone and does not use up a number. Without the right to change
        // user, "log a symlink" gets directory refuse2 instead of refuse3.
        if (c.kind == FOREIGN && !can_change_user()) continue;
        runs.emplace_back();
        prepare(c, n++, &runs.back());
        if (HasFatalFailure()) return;
    }
    // A loop of its own: launching and waiting in one loop would run the cases one after the
    // other, and the time limits of stuck runs would add up.
    for (Prepared& p : runs)
        p.pid = launch(p.l, p.err_file);
    for (Prepared& p : runs) {
        const AtOnce& c = *p.c;
        SCOPED_TRACE(c.what);
        const BatchFixture& f = p.f;
        Outcome o{wait_child(p.pid, 20000), ""};
        // -1 means the run had not ended within 20 s. It is killed and reaped here so that no
        // child outlives the test, and the checks below still go on to the next case.
        if (o.exit_code == -1) {
            kill(p.pid, SIGKILL);
            waitpid(p.pid, nullptr, 0);
        }
        o.err = read_file(p.err_file);
        const std::string &victim = p.victim, &victim_before = p.victim_before;
        const std::string &hostile = p.hostile, &elsewhere = p.elsewhere;
        int reader = p.reader;
        EXPECT_NE(o.exit_code, -1) << "the run waited";
        EXPECT_EQ(o.exit_code, c.exit_code) << o.err;
        if (c.place == REPORT) {
            EXPECT_NE(o.err.find("Print/Write"), std::string::npos) << o.err;
        }
        // With the log or the profile refused, the report must still arrive in full under the
        // default name. At REPORT that name is the hostile object itself, and at RUNTIME the run
        // ends with code 1.
        if (c.place != REPORT && c.place != RUNTIME) {
            EXPECT_EQ(read_file(f.work + "/karu3.dat"), expected_report(f.root, "T:"));
        }
        // Nothing reached what the names point at.
        EXPECT_EQ(read_file(victim), victim_before);
        EXPECT_FALSE(fs::exists(f.work + "/victim.dat"));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        if (c.kind == FOREIGN) {
            EXPECT_TRUE(fs::is_empty(hostile));
        }
        if (reader >= 0) {
            char buf[16];
            // The reader was opened with O_NONBLOCK, so this cannot hang: it gives 0 when no
            // writer is left and -1 when there is nothing to read yet. Either passes; a single
            // byte of report fails.
            EXPECT_LE(read(reader, buf, sizeof buf), 0) << "the FIFO got report bytes";
            close(reader);
        }
    }
}

// `reason` and `grund` go into a regular expression as they stand, so they must be free of its
// special characters. They need only be the start of the explanation, as the pattern lets more
// text follow on the same line.
struct Case {
    const char* what;
    Place place;
    Kind kind;
    const char* reason;  // what the line says after "refused: " in English
    const char* grund;   // and after "abgelehnt: " in German
    int exit_code;
};

// Each `what` must stay distinct even when reduced to letters and digits, because case_name makes
// the test's name from it and the test takes its directory from that name.
static const Case kCases[] = {
    {"object directory a symlink", RUNTIME, SYMLINK, "is a symbolic link",
     "ist ein symbolischer Link", 1},
    {"object directory a FIFO", RUNTIME, FIFO, "is a FIFO", "ist ein FIFO", 1},
    {"object directory a file", RUNTIME, PLAIN_FILE, "is a file, not a directory",
     "ist eine Datei, kein Verzeichnis", 1},
    {"object directory another user's", RUNTIME, FOREIGN, "belongs to user 65534",
     "gehört Benutzer 65534", 1},
    {"drawing semaphore a symlink", SEMAPHORE, SYMLINK, "is a symbolic link",
     "ist ein symbolischer Link", 1},
    {"drawing semaphore a file", SEMAPHORE, PLAIN_FILE, "is not a FIFO", "ist kein FIFO", 1},
    {"drawing semaphore another user's FIFO", SEMAPHORE, FOREIGN, "belongs to user 65534",
     "gehört Benutzer 65534", 1},
    {"trace pipe a symlink", PIPE, SYMLINK, "is a symbolic link", "ist ein symbolischer Link", 0},
    {"trace pipe a file", PIPE, PLAIN_FILE, "is not a FIFO", "ist kein FIFO", 0},
    {"log a symlink", LOG, SYMLINK, "is a symbolic link", "ist ein symbolischer Link", 0},
    {"log a FIFO", LOG, FIFO, "is a FIFO", "ist ein FIFO", 0},
    {"log another user's", LOG, FOREIGN, "belongs to user 65534", "gehört Benutzer 65534", 0},
    {"profile a symlink", PROFILE, SYMLINK, "is a symbolic link", "ist ein symbolischer Link", 0},
    {"profile a FIFO", PROFILE, FIFO, "is not a regular file", "ist keine gewöhnliche Datei", 0},
    {"profile another user's, open to all", PROFILE, FOREIGN, "belongs to user 65534",
     "gehört Benutzer 65534", 0},
    {"report target a symlink", REPORT, SYMLINK, "is a symbolic link", "ist ein symbolischer Link",
     1},
    {"report target a FIFO", REPORT, FIFO, "is a FIFO", "ist ein FIFO", 1},
    {"report target another user's", REPORT, FOREIGN, "belongs to user 65534",
     "gehört Benutzer 65534", 1},
};

class Refusal : public ::testing::TestWithParam<Case> {};

TEST_P(Refusal, IsOneLineNamingTheObjectAndTheReason)
{
    const Case& c = GetParam();
    if (c.kind == FOREIGN && !can_change_user())
        GTEST_SKIP() << "needs root to plant as another user";
    // The name of a parameterised test ends in a slash and the case's name, so
    // "IsOneLineNamingTheObjectAndTheReason/LogASymlink" gives the directory LogASymlink.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string dir = karu3_test_home() + "/" + test.substr(test.rfind('/') + 1);
    BatchFixture f = make_batch_fixture(dir);
    std::string victim = dir + "/victim";
    write_text(victim, "victim\n");
    std::string runtime = dir + "/runtime";
    fs::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    fs::create_directories(f.state + "/karu3");
    std::string ini = f.ini;
    std::string hostile;
    switch (c.place) {
        case RUNTIME:
            hostile = runtime + "/karu3";
            break;
        case SEMAPHORE:
            hostile = runtime + "/karu3/SEM32/KARU3_TO_00";
            break;
        case PIPE:
            hostile = runtime + "/karu3/PIPE/KARU3";
            break;
        case LOG:
            hostile = f.state + "/karu3/KARU3.LOG";
            break;
        case PROFILE:
            hostile = ini = dir + "/planted.ini";
            break;
        case REPORT:
            hostile = f.work + "/karu3.dat";
            break;
    }
    fs::create_directories(fs::path(hostile).parent_path());
    // Sets the mode outright, whatever the umask made of it, so that the planted object is refused
    // and not a directory above it. For the semaphore this does runtime/karu3/SEM32, then
    // runtime/karu3, and stops at runtime, which has its mode already.
    for (std::string d = fs::path(hostile).parent_path(); d.size() > runtime.size();
         d = fs::path(d).parent_path())
        chmod(d.c_str(), 0700);
    switch (c.kind) {
        case SYMLINK:
            ASSERT_TRUE(plant(PLANT_SYMLINK, hostile, 0, (uid_t)-1, victim));
            break;
        case FIFO:
            ASSERT_TRUE(plant(PLANT_FIFO, hostile, 0600));
            break;
        case PLAIN_FILE:
            write_text(hostile, "planted\n");
            break;
        case FOREIGN:
            if (c.place == RUNTIME) {
                ASSERT_TRUE(plant(PLANT_DIR, hostile));
            } else if (c.place == SEMAPHORE) {
                ASSERT_TRUE(plant(PLANT_FIFO, hostile, 0666));
            } else if (c.place == PROFILE) {
                // A real profile, planted with values of its owner's choosing.
                char target[64] = "planted.dat";
                // If the run took its values from this profile, its report would go to
                // planted.dat, which is checked for at the end.
                put_profile(hostile, "Global", "DruckerName", target, sizeof target);
                chmod(hostile.c_str(), 0666);
            } else {
                write_text(hostile, "");
                chmod(hostile.c_str(), 0666);
            }
            // Comes after the branches have set content and mode, and applies to whichever object
            // they made.
            give_to(hostile, kNobody);
            break;
    }
    // Reading a FIFO would wait for a writer.
    bool fifo = c.kind == FIFO || (c.kind == FOREIGN && c.place == SEMAPHORE);
    std::string planted_before = fifo ? "" : read_file(hostile);

    // The line in German under C, in English under an English locale.
    const struct {
        const char* lang;
        const char* refused;
        const char* reason;
    } langs[] = {{"C.UTF-8", "abgelehnt", c.grund}, {"en_US.UTF-8", "refused", c.reason}};
    for (const auto& lang : langs) {
        SCOPED_TRACE(lang.lang);
        // Takes away the report of the previous language, so that the one found below is this
        // run's own. For REPORT the name is the planted object, which must stay for both runs.
        if (c.place != REPORT) fs::remove(f.work + "/karu3.dat");
        Launch l;
        l.env = batch_env(f);
        l.env["LANG"] = lang.lang;
        l.env["XDG_RUNTIME_DIR"] = runtime;
        l.cwd = f.work;
        l.args = {"-E", "-L", "T:", "-I" + ini};
        Outcome o = run(l, 15000);
        ASSERT_NE(o.exit_code, -1) << "the run waited";
        EXPECT_EQ(o.exit_code, c.exit_code) << o.err;

        // The report target is named as the profile gives it; everything else by its full path.
        std::string named = c.place == REPORT ? std::string("karu3.dat") : hostile;
        // The name is escaped first, so KARU3.LOG becomes KARU3\.LOG and its dot matches only a
        // dot; in the replacement, $& stands for the character found. The start of the text or a
        // newline must come before "karu3: ", so the refusal has to begin a line.
        std::regex line("(^|\n)karu3: " +
                        std::regex_replace(named, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        ": " + lang.refused + ": " + lang.reason + "[^\n]*\n");
        auto found = std::distance(std::sregex_iterator(o.err.begin(), o.err.end(), line),
                                   std::sregex_iterator());
        EXPECT_EQ(found, 1) << o.err;
        // No refusal gives a bare number for its reason.
        EXPECT_FALSE(std::regex_search(o.err, std::regex(std::string(lang.refused) +
                                                         ": [^\n]*\\b(errno|error|Fehler) ?[0-9]")))
            << o.err;
        EXPECT_EQ(read_file(victim), "victim\n") << "the symlink was followed";
        if (!fifo) {
            EXPECT_EQ(read_file(hostile), planted_before) << "the planted object changed";
        }

        // Where the program traces the failure, the trace names the object too.
        std::string log = c.place == LOG ? "" : read_file(f.state + "/karu3/KARU3.LOG");
        // A refused object directory shows in the trace as the failed creation of the semaphore
        // beneath it, so both places expect the same text.
        if (c.place == RUNTIME || c.place == SEMAPHORE) {
            EXPECT_NE(log.find("'CreateEventSem(\\SEM32\\KARU3_TO_00)' Error:5"), std::string::npos)
                << log;
        }
        if (c.place == REPORT) {
            EXPECT_NE(log.find("Print/Write: Open Error [karu3.dat]"), std::string::npos) << log;
        }
        // A run that goes on still writes its report where it belongs.
        if (c.exit_code == 0) {
            std::string target = c.place == PROFILE ? "karu3.dat" : "karu3.dat";
            EXPECT_EQ(read_file(f.work + "/" + target), expected_report(f.root, "T:"));
            EXPECT_FALSE(fs::exists(f.work + "/planted.dat"))
                << "values of a planted profile were used";
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names. Everything else is
// dropped and the next letter made a capital: "profile another user's, open to all" becomes
// ProfileAnotherUserSOpenToAll.
static std::string case_name(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    bool up = true;
    for (const char* p = info.param.what; *p; p++) {
        // The cast matters because isalnum and toupper are undefined for negative values, which a
        // plain char can hold.
        if (isalnum((unsigned char)*p)) {
            name += up ? (char)toupper((unsigned char)*p) : *p;
            up = false;
        } else {
            up = true;
        }
    }
    return name;
}

// With a test for each row, the skip for want of root drops a single FOREIGN row and leaves the
// others running.
INSTANTIATE_TEST_SUITE_P(Planted, Refusal,
                         ::testing::ValuesIn(std::begin(kCases), std::end(kCases)), case_name);
