// Saved scans: one file per completed scan, named by the drive's directory and the time.
//
// A file is a header of fixed size (magic, version, time, the sizes of the body) and the body
// packed as one zstd frame with its checksum. The body holds the drive's directory and then
// the directories in walk order, each as its own figures, its subdirectory count and their
// names, so a reader makes each child block at once, as a listing does; tree figures are
// summed again on reading, so no file can make them disagree.
#include "scan/saved.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/dos.h"
#include "platform/store.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

namespace {

const char kMagic[8] = {'K', 'A', 'R', 'U', '3', 'S', 'C', 'N'};
const uint32_t kVersion = 1;
const char kSuffix[] = ".k3scan";
const size_t kHeader = 40;
// More than any directory needs, less than a hostile length can make us allocate.
const uint64_t kMaxName = 64 * 1024;
// A tree packs by far less than this; a header that claims more is not ours.
const uint64_t kMaxRatio = 4096;

void put_u32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back((char)(v >> (8 * i)));
}

void put_u64(std::string* out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out->push_back((char)(v >> (8 * i)));
}

uint64_t get_u64(const unsigned char* at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | at[i];
    return v;
}

void put_varint(std::string* out, uint64_t v)
{
    while (v >= 0x80) {
        out->push_back((char)(v | 0x80));
        v >>= 7;
    }
    out->push_back((char)v);
}

void put_bytes(std::string* out, const char* text, size_t cb)
{
    put_varint(out, cb);
    out->append(text, cb);
}

// One directory's record: its own figures, then its subdirectories' names.
void put_record(std::string* out, const DirNode* node)
{
    put_varint(out, node->own_alloc);
    put_varint(out, node->own_bytes);
    put_varint(out, node->own_files);
    put_varint(out, node->child_count);
    for (uint32_t i = 0; i < node->child_count; ++i) {
        const char* name = node->children[i].name;
        put_bytes(out, name, std::strlen(name));
    }
}

std::string encode(const DirNode* root, const std::string& host_root)
{
    std::string body;
    put_bytes(&body, host_root.data(), host_root.size());
    std::vector<std::pair<const DirNode*, uint32_t>> stack = {{root, 0}};
    put_record(&body, root);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node->child_count) {
            stack.pop_back();
            continue;
        }
        const DirNode* child = &node->children[next++];
        put_record(&body, child);
        stack.push_back({child, 0});
    }
    return body;
}

// Reads the body with every bound checked.
struct Reader {
    const unsigned char* at;
    const unsigned char* end;
    ULONG wrong = 0;  // a text id
    bool varint(uint64_t* v)
    {
        *v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at == end) return fail(IDS_READ_ENDS_EARLY);
            unsigned char b = *at++;
            if (shift == 63 && b > 1) return fail(IDS_READ_PAST_64);
            *v |= (uint64_t)(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return fail(IDS_READ_PAST_64);
    }
    bool bytes(std::string* text)
    {
        uint64_t cb;
        if (!varint(&cb)) return false;
        if (cb > kMaxName || cb > (uint64_t)(end - at)) return fail(IDS_READ_NAME_LONG);
        text->assign((const char*)at, cb);
        at += cb;
        return true;
    }
    bool fail(ULONG why)
    {
        wrong = why;
        return false;
    }
};

// Reads one record into node: figures and a child block with the names.
bool read_record(Reader* r, DirNode* node)
{
    uint64_t count;
    if (!r->varint(&node->own_alloc) || !r->varint(&node->own_bytes) ||
        !r->varint(&node->own_files) || !r->varint(&count))
        return false;
    node->tree_alloc = node->own_alloc;
    node->tree_bytes = node->own_bytes;
    node->tree_files = node->own_files;
    // Each name takes at least two bytes: its length and one character.
    if (count > (uint64_t)(r->end - r->at) / 2 || count > 0xFFFFFFFFu)
        return r->fail(IDS_READ_TOO_MANY);
    if (count == 0) return true;
    std::string names, name;
    for (uint64_t i = 0; i < count; ++i) {
        if (!r->bytes(&name)) return false;
        if (name.empty() || name.find('\0') != std::string::npos ||
            name.find('\\') != std::string::npos || name == "." || name == "..")
            return r->fail(IDS_READ_BAD_NAME);
        names.append(name.c_str(), name.size() + 1);
    }
    DirNode* children = child_block(names, (uint32_t)count);
    if (!children) return r->fail(IDS_READ_NO_MEMORY);
    node->children = children;
    node->child_count = (uint32_t)count;
    return true;
}

// The body into the tree below root; false with r->wrong.
bool decode(Reader* r, DirNode* root)
{
    if (!read_record(r, root)) return false;
    std::vector<std::pair<DirNode*, uint32_t>> stack = {{root, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node->child_count) {
            DirNode* done = node;
            stack.pop_back();
            if (!stack.empty()) add_subtree(stack.back().first, done);
            continue;
        }
        DirNode* child = &node->children[next++];
        if (!read_record(r, child)) return false;
        stack.push_back({child, 0});
    }
    if (r->at != r->end) return r->fail(IDS_READ_TRAILING);
    return true;
}

// "%2Fsrv%2Fdata": the directory as one file-name component.
std::string encoded_root(const std::string& host_root)
{
    return hex_escaped(host_root, "%", [](unsigned char c) {
        return c == '/' || c == '%' || c == '@' || c < 0x20;
    });
}

// "20261224T140312Z": the time in UTC.
std::string time_text(int64_t time)
{
    DATETIME dt;
    char text[32] = "";
    if (DosTimeToDateTime(time, DT_UTC, &dt) == NO_ERROR)
        std::snprintf(text, sizeof text, "%04u%02u%02uT%02u%02u%02uZ", dt.year, dt.month, dt.day,
                      dt.hours, dt.minutes, dt.seconds);
    return text;
}

// The time of a saved scan's name, -1 when the name is not one.
int64_t time_of_name(const std::string& name, const std::string& prefix)
{
    size_t suffix = sizeof kSuffix - 1;
    if (name.size() != prefix.size() + 16 + suffix || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - suffix, suffix, kSuffix))
        return -1;
    unsigned year, month, day, hours, minutes, seconds;
    const char* text = name.c_str() + prefix.size();
    if (std::sscanf(text, "%4u%2u%2uT%2u%2u%2uZ", &year, &month, &day, &hours, &minutes,
                    &seconds) != 6)
        return -1;
    DATETIME dt = {(UCHAR)hours,
                   (UCHAR)minutes,
                   (UCHAR)seconds,
                   0,
                   (UCHAR)day,
                   (UCHAR)month,
                   (USHORT)year,
                   0,
                   0};
    int64_t time;
    return DosDateTimeToTime(&dt, &time) == NO_ERROR ? time : -1;
}

// Every saved scan in the directory, oldest first, with the prefix of its drive.
std::vector<std::pair<SavedScan, std::string>> all_saved(void)
{
    std::vector<std::pair<SavedScan, std::string>> found;
    auto take = [](void* context, PCSZ file, uint64_t bytes) {
        std::string path = file;
        std::string name = path.substr(path.rfind('/') + 1);
        size_t at = name.rfind('@');
        if (at == std::string::npos || name[0] == '.') return;
        std::string prefix = name.substr(0, at + 1);
        int64_t time = time_of_name(name, prefix);
        if (time < 0) return;
        auto* found = (std::vector<std::pair<SavedScan, std::string>>*)context;
        found->push_back({{path, time, bytes}, prefix});
    };
    DosListHostFiles(saved_scans_dir().c_str(), take, &found);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first.file < b.first.file; });
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first.time < b.first.time; });
    return found;
}

// Drops the oldest beyond kSavedPerDrive for each drive and beyond kSavedBytes in all.
void prune(void)
{
    auto found = all_saved();
    std::vector<bool> gone(found.size(), false);
    std::map<std::string, size_t> per_drive;
    for (size_t i = found.size(); i-- > 0;)
        if (++per_drive[found[i].second] > kSavedPerDrive) gone[i] = true;
    uint64_t total = 0;
    for (size_t i = found.size(); i-- > 0;) {
        if (gone[i]) continue;
        total += found[i].first.bytes;
        // The newest file stays, whatever its size.
        if (total > kSavedBytes && i + 1 < found.size()) gone[i] = true;
    }
    for (size_t i = 0; i < found.size(); ++i)
        if (gone[i]) DosDeleteHostFile(found[i].first.file.c_str());
}

// The file's bytes, at most `limit`; false when it cannot be read or is longer.
bool read_whole(const std::string& file, std::string* bytes, uint64_t limit)
{
    HSTOREIN in;
    if (StoreOpen(file.c_str(), &in) != NO_ERROR) return false;
    char block[64 * 1024];
    ULONG got = 0;
    bool ok = true;
    while (ok && StoreRead(in, block, sizeof block, &got) == NO_ERROR && got > 0) {
        bytes->append(block, got);
        ok = bytes->size() <= limit;
    }
    StoreInClose(in);
    return ok;
}

std::mutex save_lock;  // one save at a time
// The thread of the last save, guarded by save_lock. A run may end while a save is still
// writing: its temporary file then goes, the earlier scans stay whole.
TID saver = 0;

// What a save thread writes; the thread frees it.
struct SaveJob {
    std::shared_ptr<const DirTree> tree;
    std::string root;
    int64_t time;
};

void save_thread(void* arg)
{
    SaveJob* job = (SaveJob*)arg;
    save_scan(job->tree->root, job->root, job->time);
    delete job;
}

}  // namespace

std::string saved_scans_dir(void)
{
    std::vector<char> state(16384);
    if (DosQueryStateDir("karu3", state.data(), (ULONG)state.size()) != NO_ERROR) return "";
    return std::string(state.data()) + "/scans";
}

std::vector<SavedScan> saved_scans_of(const std::string& host_root)
{
    std::string prefix = encoded_root(host_root) + "@";
    std::vector<SavedScan> scans;
    for (const auto& [scan, of] : all_saved())
        if (of == prefix) scans.push_back(scan);
    return scans;
}

APIRET save_scan(const DirNode* root, const std::string& host_root, int64_t time)
{
    std::string body = encode(root, host_root);
    void* packed = nullptr;
    size_t packed_cb = 0;
    APIRET rc = PackBytes(body.data(), body.size(), &packed, &packed_cb);
    if (rc != NO_ERROR) return rc;
    std::string header(kMagic, sizeof kMagic);
    put_u32(&header, kVersion);
    put_u32(&header, 0);
    put_u64(&header, (uint64_t)time);
    put_u64(&header, body.size());
    put_u64(&header, packed_cb);
    std::string file =
        saved_scans_dir() + "/" + encoded_root(host_root) + "@" + time_text(time) + kSuffix;
    HSTORE out;
    rc = StoreCreate(file.c_str(), &out);
    if (rc == NO_ERROR) {
        rc = StoreWrite(out, header.data(), (ULONG)header.size());
        if (rc == NO_ERROR) rc = StoreWrite(out, packed, (ULONG)packed_cb);
        APIRET closed = StoreClose(out, rc == NO_ERROR);
        if (rc == NO_ERROR) rc = closed;
    }
    PackFree(packed);
    if (rc == NO_ERROR) prune();
    return rc;
}

DirNode* load_scan(const std::string& file, const char* drive, std::string* error,
                   std::string* host_root, int64_t* time)
{
    std::string bytes;
    if (!read_whole(file, &bytes, kSavedBytes + kHeader)) {
        *error = file + ": " + karu3_text(IDS_ERR_UNREADABLE);
        return nullptr;
    }
    const unsigned char* head = (const unsigned char*)bytes.data();
    if (bytes.size() < kHeader || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
        *error = file + ": " + karu3_text(IDS_NO_SAVED);
        return nullptr;
    }
    uint32_t version = head[8] | head[9] << 8 | head[10] << 16 | (uint32_t)head[11] << 24;
    uint64_t raw = get_u64(head + 24), packed = get_u64(head + 32);
    if (version != kVersion) {
        *error = karu3_textf(IDS_READ_VERSION, file.c_str(), (unsigned)version);
        return nullptr;
    }
    if (packed != bytes.size() - kHeader || raw > packed * kMaxRatio) {
        *error = file + ": " + karu3_text(IDS_READ_SIZES);
        return nullptr;
    }
    std::string body(raw, '\0');
    if (UnpackBytes(bytes.data() + kHeader, packed, body.data(), raw) != NO_ERROR) {
        *error = file + ": " + karu3_text(IDS_READ_PACKING);
        return nullptr;
    }
    Reader r{(const unsigned char*)body.data(), (const unsigned char*)body.data() + body.size()};
    std::string root_dir;
    DirNode* root = new_root(drive);
    if (!root || !r.bytes(&root_dir) || !decode(&r, root)) {
        free_tree(root);
        *error = file + ": " + karu3_text(r.wrong ? r.wrong : IDS_READ_NO_MEMORY);
        return nullptr;
    }
    if (host_root) *host_root = root_dir;
    if (time) *time = (int64_t)get_u64(head + 16);
    return root;
}

void set_aside(const std::string& file, const std::string& error)
{
    DosMoveHostFile(file.c_str(), (file + ".bad").c_str());
    std::fprintf(stderr, karu3_text(IDS_ERR_SET_ASIDE), error.c_str(), file.c_str());
}

std::string drive_host_root(const char* drive)
{
    std::vector<char> host(8192);
    char name[3] = {drive[0], ':', 0};
    if (DosQueryHostName(name, host.data(), (ULONG)host.size()) != NO_ERROR) return "";
    return host.data();
}

DirNode* load_drive_scan(const std::string& file, const char* drive, const std::string& host_root,
                         std::string* error, int64_t* time)
{
    std::string of;
    DirNode* tree = load_scan(file, drive, error, &of, time);
    if (tree && of != host_root) {
        free_tree(tree);
        *error = karu3_textf(IDS_READ_OTHER_DRIVE, file.c_str());
        return nullptr;
    }
    return tree;
}

DirNode* load_saved_scan(const SavedScan& scan, const char* drive, const std::string& host_root,
                         int64_t* time)
{
    std::string error;
    DirNode* tree = load_drive_scan(scan.file, drive, host_root, &error, time);
    if (!tree) set_aside(scan.file, error);
    return tree;
}

DirNode* load_last_scan(const char* drive, int64_t* time)
{
    std::string root = drive_host_root(drive);
    if (root.empty()) return nullptr;
    std::vector<SavedScan> scans = saved_scans_of(root);
    for (size_t i = scans.size(); i-- > 0;)
        if (DirNode* tree = load_saved_scan(scans[i], drive, root, time)) return tree;
    return nullptr;
}

void save_scan_later(std::shared_ptr<const DirTree> tree, const std::string& drive)
{
    if (!Scan_Save) return;
    std::string root = drive_host_root(drive.c_str());
    if (root.empty()) return;
    int64_t now = (int64_t)std::time(nullptr);
    std::lock_guard<std::mutex> hold(save_lock);
    if (saver) DosWaitThread(&saver, DCWW_WAIT);
    SaveJob* job = new SaveJob{tree, root, now};
    int tid = _beginthread(save_thread, nullptr, 0, job);
    saver = tid < 0 ? 0 : (TID)tid;
    if (tid < 0) save_thread(job);  // no thread to spare: the save is worth the wait
}

void wait_for_save(void)
{
    std::lock_guard<std::mutex> hold(save_lock);
    if (saver) DosWaitThread(&saver, DCWW_WAIT);
    saver = 0;
}
