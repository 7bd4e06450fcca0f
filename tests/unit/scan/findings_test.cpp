// What the walk finds beside the tree: type sums equal a sum by extension over `find`, the
// largest files those of a sort, on one thread and on several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "scan/findings.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "tests/unit/scan/scan_fixture.h"

namespace {
struct Sum {
    uint64_t alloc = 0, bytes = 0, files = 0;
    bool operator==(const Sum& o) const
    {
        return std::tie(alloc, bytes, files) == std::tie(o.alloc, o.bytes, o.files);
    }
};

// The extension as a person would take it from the name, written here on its own.
std::string type_of(const std::string& name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() ||
        name.size() - dot - 1 > kExtensionMax)
        return "";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    return ext;
}

// find's files under the host directory summed by type; a file with several names gives
// its blocks and bytes once (-links +1 names are counted by inode).
std::map<std::string, Sum> find_types(const std::string& host)
{
    std::string cmd = "find '" + host + "' -mindepth 1 ! -type d -printf '%i %n %b %s %f\\n'";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::map<std::string, Sum> sums;
    std::set<unsigned long long> seen;
    char line[8192];
    while (p && std::fgets(line, sizeof line, p)) {
        unsigned long long ino, links, blocks, bytes;
        int used = 0;
        if (std::sscanf(line, "%llu %llu %llu %llu %n", &ino, &links, &blocks, &bytes, &used) != 4)
            continue;
        std::string name(line + used);
        name.pop_back();
        Sum& s = sums[type_of(name)];
        s.files += 1;
        if (links > 1 && !seen.insert(ino).second) continue;
        s.alloc += blocks * 512;
        s.bytes += bytes;
    }
    if (p) pclose(p);
    return sums;
}

std::shared_ptr<ScanFindings> scan_finding(const std::string& rel, unsigned threads)
{
    Scan_Threads = threads;
    FindingsScope scope;
    DirNode* root = Pfad_Lesen(program_of(rel).c_str());
    if (!root) return nullptr;
    return scope.take(std::make_shared<DirTree>(root));
}

void make_types_tree()
{
    static bool made = false;
    if (made) return;
    made = true;
    make_dir("ty/a/b");
    make_dir("ty/c");
    const char* names[] = {"ty/x.txt",
                           "ty/Y.TXT",
                           "ty/a/z.Txt",
                           "ty/a/noext",
                           "ty/a/.bashrc",
                           "ty/a/end.",
                           "ty/a/b/t.tar.gz",
                           "ty/a/b/u.GZ",
                           "ty/c/many.dots.in.name.jpeg",
                           "ty/c/photo.JPEG",
                           "ty/c/long.abcdefghijklmnopqrstuvwxyzabcdefgh"};
    size_t size = 1000;
    for (const char* n : names) {
        make_file(n, size);
        size = size * 3 + 17;
    }
    // Two names of one file: its bytes count once, each name as a file.
    ASSERT_EQ(link(host_of("ty/x.txt").c_str(), host_of("ty/c/again.txt").c_str()), 0);
}
}  // namespace

TEST(TypeSums, EqualASumByExtensionOverFindAndTheDrivesTotals)
{
    make_types_tree();
    std::map<std::string, Sum> want = find_types(host_of("ty"));
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::shared_ptr<ScanFindings> f = scan_finding("ty", threads);
        ASSERT_NE(f, nullptr);
        std::map<std::string, Sum> got;
        Sum total;
        for (const FileType& t : f->types) {
            EXPECT_FALSE(t.rest);
            got[t.extension] = {t.alloc, t.bytes, t.files};
            total.alloc += t.alloc;
            total.bytes += t.bytes;
            total.files += t.files;
        }
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [ext, s] : want) {
            EXPECT_EQ(got[ext].alloc, s.alloc) << ext;
            EXPECT_EQ(got[ext].bytes, s.bytes) << ext;
            EXPECT_EQ(got[ext].files, s.files) << ext;
        }
        const DirNode* root = f->tree->root;
        EXPECT_EQ(total, (Sum{root->tree_alloc, root->tree_bytes, root->tree_files}));
        for (size_t k = 1; k < f->types.size(); k++)
            EXPECT_GE(f->types[k - 1].alloc, f->types[k].alloc) << "biggest first";
    }
}

// Past kTypesKept types the rest are one "andere" row; the sums still add up.
TEST(TypeSums, TypesPastTheLimitAreOneRow)
{
    make_dir("many");
    size_t made = kTypesKept + 25;
    for (size_t i = 0; i < made; i++)
        make_file("many/f." + std::to_string(i), 1);
    std::shared_ptr<ScanFindings> f = scan_finding("many", 4);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->types.size(), kTypesKept + 1);
    const FileType& rest = f->types.back();
    EXPECT_TRUE(rest.rest);
    EXPECT_EQ(rest.extension, "andere");
    EXPECT_EQ(rest.files, 25u);
    uint64_t files = 0;
    for (const FileType& t : f->types)
        files += t.files;
    EXPECT_EQ(files, made);
}

// Each kept file names its directory's node and path; a file with two names is kept once.
TEST(LargestFiles, KnowTheirDirectoriesAndHardLinksOnce)
{
    make_types_tree();
    std::shared_ptr<ScanFindings> f = scan_finding("ty", 4);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->largest.size(), f->tree->root->tree_files - 1);  // again.txt is x.txt
    for (const LargeFile& file : f->largest) {
        std::string full;
        const DirNode* node = find_node(file.dir_path.c_str(), f->tree->root, &full);
        EXPECT_EQ(node, file.dir) << file.dir_path;
        std::string rel = full.substr(3);
        std::replace(rel.begin(), rel.end(), '\\', '/');
        EXPECT_EQ(access(host_of(rel + "/" + file.name).c_str(), F_OK), 0)
            << full << " " << file.name;
        EXPECT_GT(file.mtime, 1600000000);
    }
    EXPECT_EQ(f->largest[0].name, "long.abcdefghijklmnopqrstuvwxyzabcdefgh");
}

// Past kLargestKept files that share one allocation (sparse ones, where the file system
// allows), the bytes decide which are kept, on several threads as on one.
TEST(LargestFiles, AmongFilesOfOneAllocationTheBiggestAreKept)
{
    const size_t made = kLargestKept + 300;
    std::vector<std::tuple<uint64_t, uint64_t, std::string>> want;  // alloc, bytes, name
    for (size_t i = 0; i < made; i++) {
        std::string dir = "sparse/d" + std::to_string(i % 40);
        if (i < 40) make_dir(dir);
        std::string name = "f" + std::to_string(i);
        std::string host = host_of(dir + "/" + name);
        std::FILE* f = std::fopen(host.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_EQ(truncate(host.c_str(), off_t(1 + (i * 7919) % made)), 0);  // sizes in no order
        struct stat st;
        ASSERT_EQ(stat(host.c_str(), &st), 0);
        want.push_back({uint64_t(st.st_blocks) * 512, uint64_t(st.st_size), name});
    }
    std::sort(want.rbegin(), want.rend());
    want.resize(kLargestKept);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::shared_ptr<ScanFindings> f = scan_finding("sparse", threads);
        ASSERT_NE(f, nullptr);
        std::vector<std::tuple<uint64_t, uint64_t, std::string>> got;
        for (const LargeFile& file : f->largest)
            got.push_back({file.alloc, file.bytes, file.name});
        EXPECT_EQ(got, want);
    }
}
