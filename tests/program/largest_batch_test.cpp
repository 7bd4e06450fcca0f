// -E --largest=N: the N largest files of the drive after the report, as `find` sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "tests/support/batch_run.h"
#include "tests/support/env.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {
// A file of `bytes` bytes (sparse past its first block when big).
void put(const std::string& path, uint64_t bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string block(std::min<uint64_t>(bytes, 4096), 'x');
    out << block;
    out.close();
    fs::resize_file(path, bytes);
}

struct Found {
    uint64_t alloc, bytes;
    std::string path;  // program form
};

// `find -printf '%b %s %P'` over the drive: every file that is not a directory.
std::vector<Found> find_files(const std::string& root)
{
    std::string cmd = "find '" + root + "' -mindepth 1 ! -type d -printf '%b %s %P\\n'";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::vector<Found> all;
    char line[8192];
    while (p && std::fgets(line, sizeof line, p)) {
        unsigned long long blocks = 0, bytes = 0;
        int used = 0;
        if (std::sscanf(line, "%llu %llu %n", &blocks, &bytes, &used) != 2) continue;
        std::string rel(line + used);
        rel.pop_back();
        std::replace(rel.begin(), rel.end(), '/', '\\');
        all.push_back({blocks * 512, bytes, "T:\\" + rel});
    }
    if (p) pclose(p);
    return all;
}
}  // namespace

// 1500 files of distinct sizes over nested directories (so the first 1000 are one list), some
// sparse, many sharing their allocation: the list equals the sort of find's.
TEST(LargestFiles, TheNLargestEqualASortOfFind)
{
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/largest");
    for (int i = 0; i < 1500; i++) {
        std::string dir = f.root + "/gen/d" + std::to_string(i % 7) + "/e" + std::to_string(i % 13);
        uint64_t bytes = (uint64_t)(i * 37 % 1500) * 1000 + 7;
        if (i % 50 == 0) bytes += 50u << 20;  // sparse: few blocks, many bytes
        put(dir + "/f" + std::to_string(i) + (i % 3 ? ".bin" : ".TXT"), bytes);
    }
    std::vector<Found> all = find_files(f.root);
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
        return std::tie(b.alloc, b.bytes, a.path) < std::tie(a.alloc, a.bytes, b.path);
    });
    ASSERT_GT(all.size(), 1000u);
    std::string plain = expected_report(f.root, "T:");
    for (size_t n : {1000u, 5u}) {
        SCOPED_TRACE(n);
        fs::remove(f.work + "/karu3.dat");
        RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini, "--largest=" + std::to_string(n)},
                                batch_env(f), 60000);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string report = read_file(f.work + "/karu3.dat");
        // The report's own lines come first, untouched.
        ASSERT_EQ(report.compare(0, plain.size(), plain), 0) << report.substr(0, 2000);
        std::string want;
        for (size_t k = 0; k < n; k++) {
            char line[9000];
            std::snprintf(line, sizeof line, "+ File %9llu  Alloc %9llu  %s\r\n",
                          (unsigned long long)all[k].bytes, (unsigned long long)all[k].alloc,
                          all[k].path.c_str());
            want += line;
        }
        EXPECT_EQ(report.substr(plain.size()), want + "\r\n");
    }
}

TEST(LargestFiles, ACountThatIsNoneEndsTheRun)
{
    BatchFixture f = make_batch_fixture(karu3_test_home() + "/largest");
    for (const char* bad : {"--largest=0", "--largest=x", "--largest=-3", "--largest="}) {
        SCOPED_TRACE(bad);
        RunResult r = run_karu3(f, {"-E", "T:", "-I" + f.ini, bad}, batch_env(f));
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, std::string("karu3: ") + bad + ": keine Anzahl von 1 bis 1000\n");
    }
    EXPECT_FALSE(fs::exists(f.work + "/karu3.dat"));
}
