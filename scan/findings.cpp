// The largest files and the type sums, collected while the walk lists: each listing gathers
// its own and hands them in under one lock; the kept files are a bounded heap, the types a
// bounded table, so memory stays small whatever the drive holds.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/dos.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/scan_private.h"
#include "shell/names.h"

namespace {
struct Kept {
    ListingFinds::Candidate file;
    const DirNode* dir;
};

// Whether a file comes after a floor in the order of the largest: less allocation, or as much
// and fewer bytes.
bool below(uint64_t alloc, uint64_t bytes, uint64_t floor_alloc, uint64_t floor_bytes)
{
    return alloc < floor_alloc || (alloc == floor_alloc && bytes < floor_bytes);
}

// The heap's order: its front is the smallest kept (less allocation, then fewer bytes).
bool bigger(const Kept& a, const Kept& b)
{
    if (a.file.alloc != b.file.alloc) return a.file.alloc > b.file.alloc;
    return a.file.bytes > b.file.bytes;
}

typedef std::pair<uint64_t, uint64_t> FileId;

// Types a listing thread sums from one directory to the next before it hands them in.
const size_t kListingTypes = 256;

std::mutex published_lock;
std::shared_ptr<const ScanFindings> published;
std::atomic<bool> collecting{false};
std::atomic<std::shared_ptr<FindingsSink>> in_force;
}  // namespace

// What the scan has found so far. The floor, the smallest kept once the heap is full, lets a
// listing pass over most files without the lock. It only rises; when its allocation grows, the
// bytes are cleared first, so a listing that reads the allocation and then the bytes never
// sees a pair above the real floor.
struct FindingsSink {
    std::atomic<uint64_t> floor_alloc{0};
    std::atomic<uint64_t> floor_bytes{0};
    std::mutex lock;
    std::vector<Kept> heap;                         // a heap by `bigger`, at most kLargestKept
    std::unordered_set<FileId, FileIdHash> linked;  // files with several names in the heap
    std::unordered_map<std::string, FileType, TextHash, std::equal_to<>> types;
    FileType rest = {"andere", 0, 0, 0, true};

    void add_type(const FileType& t)  // lock held
    {
        auto it = types.find(t.extension);
        if (it == types.end()) {
            if (types.size() >= kTypesKept) {
                rest.bytes += t.bytes;
                rest.alloc += t.alloc;
                rest.files += t.files;
                return;
            }
            it = types.emplace(t.extension, FileType{t.extension, 0, 0, 0, false}).first;
        }
        it->second.bytes += t.bytes;
        it->second.alloc += t.alloc;
        it->second.files += t.files;
    }
};

std::string extension_of(const char* name, size_t len)
{
    const char* dot = (const char*)memrchr(name, '.', len);
    if (!dot || dot == name) return std::string();
    size_t n = len - (size_t)(dot + 1 - name);
    if (n == 0 || n > kExtensionMax) return std::string();
    std::string ext(dot + 1, n);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return ext;
}

std::shared_ptr<FindingsSink> walk_findings(void)
{
    if (!collecting.load(std::memory_order_relaxed)) return nullptr;
    return in_force.load();
}

// The listing's sum for `type`.
static FileType* type_sum(FindingsSink* sink, ListingFinds* finds, std::string_view type)
{
    // Files of one type tend to come together: the last one's sum is tried before the table.
    FileType* sum = finds->last;
    if (sum && sum->extension == type) return sum;
    auto it = finds->types.find(type);
    if (it == finds->types.end() && finds->types.size() >= kTypesKept) {
        // One directory of ever new types: they go in before they pile up here.
        hand_in_types(sink, finds);
        it = finds->types.end();
    }
    if (it == finds->types.end())
        it = finds->types.emplace(std::string(type), FileType{std::string(type), 0, 0, 0, false})
                 .first;
    return finds->last = &it->second;
}

void note_file(FindingsSink* sink, ListingFinds* finds, const FILEFINDBUF3* found, bool counted)
{
    const char* name = found->achName;
    size_t len = found->cchName;
    // Most extensions fit the small-string buffer: no allocation for them.
    char ext[kExtensionMax + 1];
    size_t n = 0;
    const char* dot = (const char*)memrchr(name, '.', len);
    if (dot && dot != name) {
        n = len - (size_t)(dot + 1 - name);
        if (n > kExtensionMax) n = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = dot[1 + i];
            ext[i] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
        }
    }
    FileType* sum = type_sum(sink, finds, std::string_view(ext, n));
    sum->files += 1;
    if (counted) {
        sum->bytes += found->cbFile;
        sum->alloc += found->cbFileAlloc;
    }
    // Sparse or small files often share one allocation: the bytes decide among them.
    uint64_t alloc = sink->floor_alloc.load(std::memory_order_acquire);
    uint64_t bytes = sink->floor_bytes.load(std::memory_order_acquire);
    if (below(found->cbFileAlloc, found->cbFile, alloc, bytes)) return;
    finds->large.push_back({std::string(name, len), found->cbFile, found->cbFileAlloc,
                            found->tmLastWrite, counted ? 0 : found->idDevice,
                            counted ? 0 : found->idFile});
}

// sink->lock held, the heap full.
static void raise_floor(FindingsSink* sink)
{
    const ListingFinds::Candidate& least = sink->heap.front().file;
    if (least.alloc != sink->floor_alloc.load(std::memory_order_relaxed)) {
        sink->floor_bytes.store(0, std::memory_order_release);
        sink->floor_alloc.store(least.alloc, std::memory_order_release);
    }
    sink->floor_bytes.store(least.bytes, std::memory_order_release);
}

void hand_in(FindingsSink* sink, ListingFinds* finds, const DirNode* dir)
{
    // The types wait for many listings: the lock is taken for the few candidates, mostly.
    if (finds->types.size() > kListingTypes) hand_in_types(sink, finds);
    if (finds->large.empty()) return;
    std::lock_guard<std::mutex> hold(sink->lock);
    for (ListingFinds::Candidate& c : finds->large) {
        FileId id{c.device, c.inode};
        if (c.inode && sink->linked.count(id)) continue;  // another name of a kept file
        Kept k{std::move(c), dir};
        if (sink->heap.size() >= kLargestKept) {
            if (!bigger(k, sink->heap.front())) continue;
            std::pop_heap(sink->heap.begin(), sink->heap.end(), bigger);
            const Kept& out = sink->heap.back();
            if (out.file.inode) sink->linked.erase({out.file.device, out.file.inode});
            sink->heap.pop_back();
        }
        if (k.file.inode) sink->linked.insert(id);
        sink->heap.push_back(std::move(k));
        std::push_heap(sink->heap.begin(), sink->heap.end(), bigger);
        if (sink->heap.size() >= kLargestKept) raise_floor(sink);
    }
    finds->large.clear();
}

void hand_in_types(FindingsSink* sink, ListingFinds* finds)
{
    if (finds->types.empty()) return;
    std::lock_guard<std::mutex> hold(sink->lock);
    for (const auto& [ext, t] : finds->types)
        sink->add_type(t);
    finds->types.clear();
    finds->last = nullptr;
}

ListingShares::ListingShares() : exclusions(walk_exclusions()), sink(walk_findings()) {}

ListingShares::~ListingShares()
{
    if (sink) hand_in_types(sink.get(), &finds);
}

void note_linked_bytes(ListingShares* shares, const LinkedFile& file)
{
    if (!shares->sink) return;
    FileType* sum = type_sum(shares->sink.get(), &shares->finds, file.type);
    sum->bytes += file.bytes;
    sum->alloc += file.alloc;
}

FindingsScope::FindingsScope()
{
    in_force.store(std::make_shared<FindingsSink>());
    collecting = true;
}

FindingsScope::~FindingsScope()
{
    collecting = false;
    in_force.store(nullptr);
}

// The path of every node in `wanted`, found in one walk of the tree.
static void name_dirs(const DirNode* root, std::unordered_map<const DirNode*, std::string>* wanted)
{
    struct Step {
        const DirNode* node;
        std::string path;
    };
    std::vector<Step> todo{{root, root->name}};
    size_t left = wanted->size();
    while (!todo.empty() && left > 0) {
        Step s = std::move(todo.back());
        todo.pop_back();
        auto it = wanted->find(s.node);
        if (it != wanted->end()) {
            it->second = s.path;
            --left;
        }
        for (uint32_t i = s.node->child_count; i-- > 0;)
            todo.push_back({&s.node->children[i], s.path + "\\" + s.node->children[i].name});
    }
}

// The types taking most first, then by extension.
static bool types_before(const FileType& a, const FileType& b)
{
    if (a.alloc != b.alloc) return a.alloc > b.alloc;
    return a.extension < b.extension;
}

// The largest files first, then by bytes, then by path.
static bool listed_before(const LargeFile& a, const LargeFile& b)
{
    if (a.alloc != b.alloc) return a.alloc > b.alloc;
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    if (a.dir_path != b.dir_path) return a.dir_path < b.dir_path;
    return a.name < b.name;
}

std::shared_ptr<ScanFindings> FindingsScope::take(const std::shared_ptr<const DirTree>& tree)
{
    std::shared_ptr<ScanFindings> f = take_below(tree ? tree->root : nullptr);
    f->tree = tree;
    return f;
}

std::shared_ptr<ScanFindings> FindingsScope::take_below(const DirNode* root)
{
    std::shared_ptr<FindingsSink> sink = in_force.load();
    auto f = std::make_shared<ScanFindings>();
    if (!sink || !root) return f;
    std::lock_guard<std::mutex> hold(sink->lock);
    std::unordered_map<const DirNode*, std::string> dirs;
    for (const Kept& k : sink->heap)
        dirs.emplace(k.dir, std::string());
    name_dirs(root, &dirs);
    for (const Kept& k : sink->heap)
        f->largest.push_back(
            {k.file.name, k.dir, dirs[k.dir], k.file.bytes, k.file.alloc, k.file.mtime});
    std::sort(f->largest.begin(), f->largest.end(), listed_before);
    for (const auto& [ext, t] : sink->types)
        f->types.push_back(t);
    std::sort(f->types.begin(), f->types.end(), types_before);
    if (sink->rest.files) f->types.push_back(sink->rest);
    return f;
}

std::shared_ptr<const ScanFindings> findings_with_subtree(
    const std::shared_ptr<const ScanFindings>& old, const std::string& dir,
    const ScanFindings* found_again, const std::shared_ptr<const DirTree>& tree)
{
    if (!old || !tree || !tree->root) return old;
    auto f = std::make_shared<ScanFindings>();
    f->tree = tree;
    f->types = old->types;
    for (const LargeFile& file : old->largest)
        if (!path_within(file.dir_path, dir)) f->largest.push_back(file);
    if (found_again)
        for (const LargeFile& file : found_again->largest)
            f->largest.push_back(file);
    std::sort(f->largest.begin(), f->largest.end(), listed_before);
    // Past the smallest file of a full list lie files the old walk did not keep: the list ends
    // there, so what it shows is the drive's order.
    if (old->largest.size() >= kLargestKept) {
        const LargeFile& floor = old->largest.back();
        auto past = std::find_if(f->largest.begin(), f->largest.end(), [&](const LargeFile& x) {
            return below(x.alloc, x.bytes, floor.alloc, floor.bytes);
        });
        f->largest.erase(past, f->largest.end());
    }
    if (f->largest.size() > kLargestKept) f->largest.resize(kLargestKept);
    for (LargeFile& file : f->largest)
        file.dir = find_node(file.dir_path.c_str(), tree->root, nullptr);
    return f;
}

void publish_subtree_findings(const std::string& dir, const ScanFindings* found_again)
{
    std::lock_guard<std::mutex> hold(published_lock);
    published = findings_with_subtree(published, dir, found_again, tree_root.load());
}

std::shared_ptr<const ScanFindings> load_findings(void)
{
    std::lock_guard<std::mutex> hold(published_lock);
    return published;
}

void publish_findings(std::shared_ptr<const ScanFindings> findings)
{
    std::lock_guard<std::mutex> hold(published_lock);
    published.swap(findings);
}

std::string type_label(const FileType& type)
{
    if (type.rest) return karu3_text(IDS_TYPE_REST);
    return type.extension.empty() ? karu3_text(IDS_TYPE_NONE) : type.extension;
}

// Pairs the nodes of two blocks by name: `now` holds the nodes of `was` in the same order, one
// perhaps left out.
static void pair_blocks(const DirNode* was, const DirNode* now,
                        std::unordered_map<const DirNode*, const DirNode*>* moved)
{
    uint32_t k = 0;
    for (uint32_t j = 0; j < was->child_count && k < now->child_count; ++j)
        if (std::strcmp(was->children[j].name, now->children[k].name) == 0) {
            (*moved)[&was->children[j]] = &now->children[k];
            ++k;
        }
}

void findings_after_take_out(const std::shared_ptr<const DirTree>& was,
                             const std::shared_ptr<const DirTree>& now, const std::string& path,
                             const char* file)
{
    std::shared_ptr<const ScanFindings> old = load_findings();
    if (!old || !was || !now) return;
    auto f = std::make_shared<ScanFindings>(*old);
    // What went leaves the largest files.
    auto gone = [&](const LargeFile& l) {
        if (file) return l.dir_path == path && l.name == file;
        return path_within(l.dir_path, path);
    };
    const LargeFile* removed = nullptr;
    for (const LargeFile& l : old->largest)
        if (file && gone(l)) removed = &l;
    f->largest.erase(std::remove_if(f->largest.begin(), f->largest.end(), gone), f->largest.end());
    // A removed file leaves its type's sums; its row, or the rest's when its type had none.
    if (removed) {
        std::string ext = extension_of(file, std::strlen(file));
        FileType* row = nullptr;
        for (FileType& t : f->types)
            if ((!t.rest && t.extension == ext) || (!row && t.rest)) row = &t;
        if (row) {
            row->bytes -= removed->bytes;
            row->alloc -= removed->alloc;
            row->files -= 1;
        }
        auto end = f->types.end() - (!f->types.empty() && f->types.back().rest ? 1 : 0);
        std::stable_sort(f->types.begin(), end, types_before);
    }
    // Findings of this very tree move to the new one: the nodes graft_tree copied, from the
    // root down the path, are found again by name; the rest are shared.
    if (old->tree == was) {
        std::unordered_map<const DirNode*, const DirNode*> moved{{was->root, now->root}};
        std::vector<const DirNode*> chain;
        if (find_node(path.c_str(), was->root, nullptr, &chain))
            for (size_t i = 0; i + 1 < chain.size(); ++i) {
                auto at = moved.find(chain[i]);
                if (at == moved.end()) break;
                pair_blocks(chain[i], at->second, &moved);
            }
        for (LargeFile& l : f->largest)
            if (auto it = moved.find(l.dir); it != moved.end()) l.dir = it->second;
        f->tree = now;
    }
    publish_findings(f);
}
