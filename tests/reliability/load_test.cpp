// Four instances scan one large tree at once and share one profile while a fifth is refused;
// however they are closed, each key of the profile is afterwards one instance's value, whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/dos.h"
#include "tests/support/batch_run.h"
#include "tests/support/child.h"
#include "tests/support/launch.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

static const char* const kNumberKeys[] = {"Pos_Left",   "Pos_Bottom",     "Pos_Lenght",
                                          "Pos_Height", "Col_Background", "Bar_Height",
                                          "Bar_Col",    "Bar_Index"};
static const char* const kFonts[] = {"8.Helv", "10.Courier", "12.Tms Rmn", "9.WarpSans",
                                     "11.System VIO"};

// The values instance i starts with: different in every key from every other instance.
static int32_t number_of(int i, int key)
{
    const int32_t base[] = {20, 30, 400, 220, 0x101010, 8, 0xFF00, 1};
    const int32_t step[] = {10, 10, 10, 10, 0x111111, 1, 0x10000, 1};
    return base[key] + step[key] * i;
}

static void store_values(const std::string& ini, int i)
{
    for (int k = 0; k < 8; k++) {
        int32_t v = number_of(i, k);
        put_profile(ini, "KARU3", kNumberKeys[k], &v, 4);
    }
    put_profile(ini, "KARU3", "Font_Name", kFonts[i], (uint32_t)strlen(kFonts[i]) + 1);
}

// Which instance's value a stored row is, -1 for none of them.
static int owner_of(const std::string& key, const std::string& value)
{
    for (int i = 0; i < 5; i++) {
        if (key == "Font_Name") {
            if (std::string(value.c_str()) == kFonts[i]) return i;
            continue;
        }
        for (int k = 0; k < 8; k++)
            if (key == kNumberKeys[k] && value.size() == 4 &&
                memcmp(value.data(), &(const int32_t&)number_of(i, k), 4) == 0)
                return i;
    }
    return -1;
}

struct Closing {
    const char* what;
    bool at_once;
    int order[4];  // the order of the closes
};

class FourAtOnce : public ::testing::TestWithParam<Closing> {};

TEST_P(FourAtOnce, EachKeyIsOneInstancesValueWhole)
{
    const Closing& c = GetParam();
    std::string home = karu3_test_home() + "/" + c.what;
    BatchFixture f = make_batch_fixture(home);
    // A tree that keeps a scan busy for a while: 120 directories of 100 files.
    for (int d = 0; d < 120; d++) {
        std::string dir = f.root + "/big/inner/d" + std::to_string(d);
        fs::create_directories(dir);
        for (int i = 0; i < 100; i++)
            close(open((dir + "/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0600));
    }
    // The reports go to a spooler that takes the report, says so, and then holds the instance
    // in its close until the test opens its gate.
    std::string bin = home + "/bin";
    fs::create_directory(bin);
    write_text(bin + "/lp",
               "#!/bin/sh\ncat >\"$GATE.report\"\n: >\"$GATE.ready\"\nread go <\"$GATE\"\n");
    fs::permissions(bin + "/lp", fs::perms::owner_all);
    char prn[64] = "PRN";
    put_profile(f.ini, "Global", "DruckerName", prn, sizeof prn);

    pid_t pids[5];
    std::string gates[5], states[5];
    for (int i = 0; i < 5; i++) {
        gates[i] = home + "/gate" + std::to_string(i);
        states[i] = home + "/state" + std::to_string(i);
        ASSERT_EQ(mkfifo(gates[i].c_str(), 0600), 0);
        fs::create_directories(states[i] + "/karu3");
        // Each starts with values of its own; it has read them once it traces its paths.
        store_values(f.ini, i);
        Launch l;
        l.env = batch_env(f);
        l.env["PATH"] = bin + ":/usr/bin:/bin";
        l.env["GATE"] = gates[i];
        l.env["XDG_STATE_HOME"] = states[i];
        l.cwd = f.work;
        l.args = {"-E", "-L", "T:", "-I" + f.ini};
        if (i == 4) {
            // Four hold every instance number: the fifth ends at once and stores nothing.
            ASSERT_TRUE(wait_until(
                [&] {
                    for (int k = 0; k < 4; k++)
                        if (!fs::exists(gates[k] + ".ready")) return false;
                    return true;
                },
                30000))
                << "the four never reached their reports";
            std::string before = read_file(f.ini);
            Outcome o = run(l, 20000);
            EXPECT_EQ(o.exit_code, 1) << o.err;
            EXPECT_NE(read_file(states[4] + "/karu3/KARU3.LOG")
                          .find("--- Programm Terminated coz Semaphore not created ---"),
                      std::string::npos);
            EXPECT_EQ(read_file(f.ini), before) << "the refused fifth wrote to the profile";
            break;
        }
        pids[i] = launch(l, home + "/err" + std::to_string(i));
        std::string log = states[i] + "/karu3/KARU3.LOG";
        ASSERT_TRUE(wait_until(
            [&] { return read_file(log).find("Pfad_Messen=") != std::string::npos; }, 20000))
            << read_file(home + "/err" + std::to_string(i));
    }

    // Closed in the order given: one after the other, or all released together.
    auto release = [&](int i) {
        int fd = open(gates[i].c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "go\n", 3), 3);
        close(fd);
    };
    for (int k = 0; k < 4; k++) {
        release(c.order[k]);
        if (!c.at_once) {
            EXPECT_EQ(wait_child(pids[c.order[k]], 20000), 0) << "instance " << c.order[k];
        }
    }
    if (c.at_once) {
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(wait_child(pids[k], 20000), 0) << "instance " << k;
    }

    // The same tree gave the same report to all four.
    std::string first = read_file(gates[0] + ".report");
    EXPECT_EQ(unordered_lines(first), unordered_lines(expected_report(f.root, "T:")));
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(read_file(gates[i] + ".report"), first) << "instance " << i;

    std::vector<std::string> keys(std::begin(kNumberKeys), std::end(kNumberKeys));
    keys.push_back("Font_Name");
    for (const std::string& key : keys) {
        std::string value;
        ASSERT_TRUE(get_profile(f.ini, "KARU3", key.c_str(), &value)) << key;
        int owner = owner_of(key, value);
        EXPECT_GE(owner, 0) << key << " is nobody's value whole";
        EXPECT_LT(owner, 4) << key << " kept the value nobody wrote at the end";
        if (!c.at_once) {
            EXPECT_EQ(owner, c.order[3]) << key << ": the last to close writes last";
        }
    }
    // Nothing is left held: all four numbers are free again.
    for (int n = 0; n < 4; n++) {
        std::string name = "\\SEM32\\KARU3_TO_0" + std::to_string(n);
        HEV hev = 0;
        EXPECT_EQ(DosCreateEventSem(name.c_str(), &hev, DC_SEM_SHARED, FALSE), (APIRET)NO_ERROR)
            << name;
        if (hev) DosCloseEventSem(hev);
    }
}

INSTANTIATE_TEST_SUITE_P(Closed, FourAtOnce,
                         ::testing::Values(Closing{"OneAfterAnother", false, {2, 0, 3, 1}},
                                           Closing{"BackwardsOneAfterAnother", false, {3, 2, 1, 0}},
                                           Closing{"AllAtOnce", true, {1, 3, 0, 2}}),
                         [](const ::testing::TestParamInfo<Closing>& info) {
                             return std::string(info.param.what);
                         });
