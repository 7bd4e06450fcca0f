// Drive T: on a private directory, and the trees the scanner's tests build in it.
#include "tests/unit/scan/scan_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The host directory behind drive T:, which ties these helpers together: SetUp creates it before
// the first test runs, the path builders prefix it, and TearDown deletes it with all that the
// tests left there. It is empty until SetUp has run, so paths must not be built during static
// initialisation. Beside the builders stand helpers that measure a host tree through lstat,
// readdir and du, without the scanner, so that its figures can be checked against them.
static std::string root_dir;

namespace {
// Sets KARU3_DRIVES before the platform first reads the drives, and removes the tree after.
class DriveEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        // Memory-backed where there is such a place: huge trees come and go in a moment there.
        std::string base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/karu3-drive-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable buffer, and the
        // string's iterators leave out the closing NUL.
        std::vector<char> templ(pattern.begin(), pattern.end());
        templ.push_back(0);
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root_dir = templ.data();
        chmod(root_dir.c_str(), 0755);
        setenv("KARU3_DRIVES", ("T=" + root_dir).c_str(), 1);
        // Tests choose the scan's threads through Scan_Threads.
        unsetenv("KARU3_SCAN_THREADS");
    }
    void TearDown() override
    {
        // rm copes with trees far deeper than any recursion would.
        std::string cmd =
            "chmod -R u+rwx '" + root_dir + "' 2>/dev/null; rm -rf '" + root_dir + "'";
        // The chmod comes first because an ordinary user could not empty directories that a test
        // left with mode 0. After the ';' the status is that of rm alone.
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", root_dir.c_str());
    }
};
::testing::Environment* const drive_env = ::testing::AddGlobalTestEnvironment(new DriveEnvironment);
}  // namespace

const std::string& drive_root()
{
    return root_dir;
}

std::string host_of(const std::string& rel)
{
    return rel.empty() ? root_dir : root_dir + "/" + rel;
}

std::string program_of(const std::string& rel)
{
    std::string p = "T:";
    if (rel.empty()) return p;
    p += "\\" + rel;
    // "a/b" becomes "T:\a\b"; a backslash already in a name stays, so the two cannot be told apart
    // afterwards.
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

void make_dir(const std::string& rel)
{
    fs::create_directories(host_of(rel));
}

void make_file(const std::string& rel, size_t bytes)
{
    std::ofstream out(host_of(rel), std::ios::binary);
    std::string chunk(4096, 'x');
    // 5000 bytes go out as 4096 and then 904; for 0 the loop is skipped and the file stays empty.
    for (size_t left = bytes; left > 0;) {
        size_t n = left < chunk.size() ? left : chunk.size();
        out.write(chunk.data(), n);
        left -= n;
    }
}

HostFigures host_figures(const std::string& host_dir)
{
    HostFigures f;
    DIR* d = opendir(host_dir.c_str());
    if (!d) return f;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (lstat((host_dir + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            f.subdirs.push_back(name);
        } else {
            // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks
            // are 4096 bytes.
            f.alloc += (uint64_t)st.st_blocks * 512;
            f.bytes += (uint64_t)st.st_size;
            f.files += 1;
        }
    }
    closedir(d);
    return f;
}

uint64_t du_bytes(const std::string& host_dir, bool apparent)
{
    // du counts a file with several links once, where host_figures counts each name. The path
    // stands in single quotes and must not contain one.
    std::string cmd =
        std::string("du -sx -B1 ") + (apparent ? "--apparent-size " : "") + "'" + host_dir + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    unsigned long long n = 0;
    if (std::fscanf(p, "%llu", &n) != 1) n = 0;
    pclose(p);
    return n;
}

uint64_t directory_sizes(const std::string& host_dir, bool apparent)
{
    uint64_t sum = 0;
    struct stat st;
    // The iterator below does not yield its starting directory, so that one is added here.
    if (lstat(host_dir.c_str(), &st) == 0) sum += apparent ? st.st_size : st.st_blocks * 512;
    for (const auto& e : fs::recursive_directory_iterator(host_dir)) {
        // is_directory() follows links, so a link to a directory has to be ruled out first.
        if (e.is_symlink() || !e.is_directory()) continue;
        if (lstat(e.path().c_str(), &st) == 0) sum += apparent ? st.st_size : st.st_blocks * 512;
    }
    return sum;
}

const DirNode* child_named(const DirNode* node, const std::string& name)
{
    // A null node gives null, so lookups can be chained and checked once at the end.
    for (uint32_t i = 0; node && i < node->child_count; ++i)
        if (name == node->children[i].name) return &node->children[i];
    return nullptr;
}

// Every node of `got` equals the node at the same place in `want`: name, position, figures.
void expect_same_tree(const DirNode* want, const DirNode* got)
{
    // A list of pairs instead of recursion, so a very deep tree cannot exhaust the call stack.
    std::vector<std::pair<const DirNode*, const DirNode*>> todo = {{want, got}};
    while (!todo.empty()) {
        auto [a, b] = todo.back();
        todo.pop_back();
        ASSERT_STREQ(a->name, b->name);
        EXPECT_EQ(a->own_alloc, b->own_alloc) << a->name;
        EXPECT_EQ(a->own_bytes, b->own_bytes) << a->name;
        EXPECT_EQ(a->own_files, b->own_files) << a->name;
        EXPECT_EQ(a->tree_alloc, b->tree_alloc) << a->name;
        EXPECT_EQ(a->tree_bytes, b->tree_bytes) << a->name;
        EXPECT_EQ(a->tree_files, b->tree_files) << a->name;
        // Children are paired by index, so the counts must agree first; a mismatch returns from
        // this helper only, and the calling test goes on.
        ASSERT_EQ(a->child_count, b->child_count) << a->name;
        for (uint32_t i = 0; i < a->child_count; ++i)
            todo.push_back({&a->children[i], &b->children[i]});
    }
}

std::string trace_file_of_test()
{
    return host_of("trace-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   ".log");
}

std::string engine_host()
{
    return std::string(KARU3_BUILD_DIR) + "/tests/program/engine_host";
}

size_t threads_now()
{
    size_t n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        n += task.is_directory();
    return n;
}
