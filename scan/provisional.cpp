// The shown directory's figures while a whole scan runs, published by the walking thread as a
// small copy, so a drawing never reads the tree the walk is still building.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "scan/scan_private.h"
#include "shell/globals.h"

namespace {
struct ProvisionalCopy {
    std::string path;
    // Entry 0 is the shown directory itself and entry i + 1 is its child i, so a directory with 3
    // children gives 4 entries.
    std::vector<DirEntry> entries;
};

std::mutex copy_lock;
std::shared_ptr<const ProvisionalCopy> copy_now;  // guard: copy_lock
std::atomic<uint32_t> generation{0};
ProvisionalWalk* active = nullptr;  // messen's thread alone

// The swap leaves the previous copy in the parameter, so if this was its last owner it is freed
// after the lock is released. The count rises only once the new copy is in place, so whoever sees
// the new number finds that copy or a later one.
void hand_out(std::shared_ptr<const ProvisionalCopy> copy)
{
    {
        std::lock_guard<std::mutex> hold(copy_lock);
        copy_now.swap(copy);
    }
    ++generation;
    DosPostEventSem(sem_pfad_gefunden);
}

void add_tree(DirEntry* entry, const DirNode& partial)
{
    entry->tree_alloc += partial.tree_alloc;
    entry->tree_bytes += partial.tree_bytes;
    entry->tree_files += partial.tree_files;
}

// Only nodes the walk has entered are read: the others may still be written by a listing.
void publish(ProvisionalWalk* p, bool complete, bool entering)
{
    int64_t start = steady_ms();
    const DirNode* node = p->node;
    DirNode partial{};
    bool walking = false;
    // Children below this index have final figures. The child at the index may be under way, and
    // then its figures so far are in partial.
    uint32_t completed = complete ? node->child_count : p->progress(entering, &partial, &walking);
    auto copy = std::make_shared<ProvisionalCopy>();
    copy->path = p->path;
    copy->entries.resize((size_t)node->child_count + 1);
    DirEntry* entries = copy->entries.data();
    fill_entry(&entries[0], node, p->path);
    if (walking) add_tree(&entries[0], partial);
    for (uint32_t i = 0; i < node->child_count; ++i) {
        std::string name = p->path + '\\' + node->children[i].name;
        if (i < completed) {
            fill_entry(&entries[i + 1], &node->children[i], std::move(name));
            continue;
        }
        // A child not yet completed shows its name, and only the one being walked also gets
        // figures.
        entries[i + 1].name = std::move(name);
        if (i == completed && walking) {
            entries[i + 1].own_alloc = partial.own_alloc;
            entries[i + 1].own_bytes = partial.own_bytes;
            entries[i + 1].own_files = partial.own_files;
            add_tree(&entries[i + 1], partial);
        }
    }
    hand_out(std::move(copy));
    p->pending = false;
    // A copy of a huge directory is made less often, so the walk keeps its pace.
    int64_t now = steady_ms();
    // The wait runs from the end of the copying: a copy that took 50 ms puts the next at least 500
    // ms off.
    p->due = now + std::max<int64_t>(kProvisionalMs, 10 * (now - start));
}
}  // namespace

ProvisionalWalk* provisional_walk(void)
{
    return active;
}

// Follows the walk down to the shown directory one name at a time. With parts {a, b}, depth 0
// raises on_chain to 1, a at depth 1 raises it to 2, and b at depth 2 becomes the node and is
// published at once.
void provisional_enter(ProvisionalWalk* p, size_t depth, const DirNode* node)
{
    if (!p->node) {
        if (p->done || depth != p->on_chain || depth > p->parts.size()) return;
        if (depth > 0 && p->parts[depth - 1] != node->name) return;
        p->on_chain = depth + 1;
        if (depth < p->parts.size()) return;
        p->node = node;
        p->depth = depth;
        publish(p, false, false);
        return;
    }
    // Reads the clock on every eighth entry while a change waits, so a change held back by due
    // still appears during a long walk further down.
    if (p->pending && (++p->ticks & 7) == 0) provisional_tick(p, false);
}

void provisional_leave(ProvisionalWalk* p, size_t depth)
{
    // Lowers the expected depth again, so a later sibling can be compared with the same part.
    p->on_chain = std::min(p->on_chain, depth);
    if (!p->node) return;
    if (depth == p->depth + 1) {
        p->pending = true;
        provisional_tick(p, false);
    } else if (depth == p->depth) {
        // The finished directory is published without regard to due, and done keeps later entries
        // from matching again.
        publish(p, true, false);
        p->node = nullptr;
        p->done = true;
    }
}

void provisional_tick(ProvisionalWalk* p, bool entering)
{
    if (p->node && p->pending && steady_ms() >= p->due) publish(p, false, entering);
}

ProvisionalScope::ProvisionalScope(const std::string& scanned, const std::string& shown)
{
    active = new ProvisionalWalk;
    active->path = scanned;
    // The backslash test keeps C:\ab from counting as below C:\a.
    bool below = shown.size() > scanned.size() + 1 &&
                 shown.compare(0, scanned.size(), scanned) == 0 && shown[scanned.size()] == '\\';
    if (!below) return;
    active->path = shown;
    size_t at = scanned.size() + 1;
    while (at <= shown.size()) {
        // Without a further backslash find gives npos, which the minimum turns into the end of the
        // text.
        size_t end = std::min(shown.find('\\', at), shown.size());
        if (end > at) active->parts.push_back(shown.substr(at, end - at));
        at = end + 1;
    }
}

ProvisionalScope::~ProvisionalScope()
{
    delete active;
    active = nullptr;
    // Quietly: the final tree is drawn next, and a stopped scan leaves the program.
    std::lock_guard<std::mutex> hold(copy_lock);
    copy_now.reset();
}

uint32_t provisional_generation(void)
{
    return generation.load();
}

LONG provisional_Ausgabedaten(const char* path, LONG* count, DirEntry** array)
{
    *count = 0;
    *array = nullptr;
    std::shared_ptr<const ProvisionalCopy> copy;
    {
        std::lock_guard<std::mutex> hold(copy_lock);
        // Only the pointer is taken under the lock. The shared ownership keeps this copy alive if
        // the walk replaces it meanwhile.
        copy = copy_now;
    }
    if (!copy || copy->path != path || copy->entries.size() >= 0x7FFFFFFF) return 0;
    LONG n = (LONG)copy->entries.size();
    // The caller receives this array and owns it; when the allocation fails, the outputs stay zero
    // and null.
    DirEntry* entries = new (std::nothrow) DirEntry[n]();
    if (!entries) return 0;
    std::copy(copy->entries.begin(), copy->entries.end(), entries);
    *array = entries;
    *count = n;
    return n;
}
