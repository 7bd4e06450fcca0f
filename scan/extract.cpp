// The published tree and the extraction of one directory's figures from it.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "shell/parts.h"
#include "shell/trace.h"

PublishedTree tree_root;

static char fold(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

// Whether len bytes agree; a NUL in either ends the agreement, since the other has none there.
static bool same_bytes(const char* a, const char* b, size_t len, bool ignore_case)
{
    for (size_t i = 0; i < len; ++i)
        if (a[i] != b[i] && (!ignore_case || fold(a[i]) != fold(b[i]))) return false;
    return true;
}

// Whether the path component part[0..len) is the name.
static bool same_name(const char* part, size_t len, const char* name, bool ignore_case)
{
    return same_bytes(part, name, len, ignore_case) && name[len] == 0;
}

// The length of the root's name at the start of path, or 0 when the path is not below it.
static size_t root_length(const char* path, const DirNode* root, bool ignore_case)
{
    size_t len = std::strlen(root->name);
    if (!same_bytes(path, root->name, len, ignore_case)) return 0;
    return path[len] == 0 || path[len] == '\\' ? len : 0;
}

namespace {
struct Step {
    const DirNode* node;
    size_t at;      // where the node's part of the path ends
    uint32_t next;  // the next child to try
};
}  // namespace

// Depth first over the children whose names match each component; the first full match wins.
static const DirNode* walk(const char* path, const DirNode* root, bool ignore_case,
                           std::vector<Step>* steps)
{
    size_t at = root_length(path, root, ignore_case);
    if (at == 0) return nullptr;
    steps->assign(1, {root, at, 0});
    while (!steps->empty()) {
        Step& top = steps->back();
        if (path[top.at] == 0) return top.node;
        const char* part = path + top.at + 1;
        size_t len = std::strcspn(part, "\\");
        const DirNode* child = nullptr;
        if (len > 0) {
            while (top.next < top.node->child_count) {
                const DirNode* c = &top.node->children[top.next++];
                if (same_name(part, len, c->name, ignore_case)) {
                    child = c;
                    break;
                }
            }
        }
        // The exact walk has one candidate per component and never needs to come back.
        if (!child && !ignore_case) return nullptr;
        if (!child) {
            steps->pop_back();
            continue;
        }
        size_t end = top.at + 1 + len;
        steps->push_back({child, end, 0});
    }
    return nullptr;
}

const DirNode* find_node(const char* path, const DirNode* root, std::string* full_path,
                         std::vector<const DirNode*>* chain)
{
    if (!path || !root) return nullptr;
    std::vector<Step> steps;
    const DirNode* found = walk(path, root, false, &steps);
    if (!found) found = walk(path, root, true, &steps);
    if (found && chain) {
        chain->clear();
        for (const Step& s : steps)
            chain->push_back(s.node);
    }
    if (found && full_path) {
        *full_path = root->name;
        for (size_t i = 1; i < steps.size(); ++i) {
            *full_path += '\\';
            *full_path += steps[i].node->name;
        }
    }
    return found;
}

void fill_entry(DirEntry* entry, const DirNode* node, std::string name)
{
    entry->name = std::move(name);
    entry->own_alloc = node->own_alloc;
    entry->own_bytes = node->own_bytes;
    entry->tree_alloc = node->tree_alloc;
    entry->tree_bytes = node->tree_bytes;
    entry->own_files = node->own_files;
    entry->tree_files = node->tree_files;
}

// The lookup both extractions share, between their two trace lines.
static LONG look_up(const char* path, DirView* view)
{
    trace("liefere_Ausgabedaten", "lesedir", __LINE__, "   Liefere_Ausgabedaten ");
    // The tree read here stays alive while the view is held, whatever messen publishes.
    view->tree = tree_root.load();
    view->path.clear();
    view->node = view->tree ? find_node(path, view->tree->root, &view->path) : nullptr;
    if (view->node && view->node->child_count >= 0x7FFFFFFF) view->node = nullptr;
    return view->node ? (LONG)view->node->child_count + 1 : 0;
}

static void trace_count(LONG count)
{
    tracef("liefere_Ausgabedaten", "lesedir", __LINE__, "liefert %d Datensätze\n", (int)count);
}

std::string DirView::entry_path(LONG i) const
{
    if (!i) return path;
    const char* name = node->children[i - 1].name;
    size_t len = std::strlen(name);
    std::string full;
    full.reserve(path.size() + 1 + len);
    return full.append(path).append(1, '\\').append(name, len);
}

LONG view_Ausgabedaten(const char* path, DirView* view)
{
    LONG n = look_up(path, view);
    trace_count(n);
    return n;
}

namespace {
struct Fill {
    const DirView* view;
    DirEntry* entries;
    LONG n;
    int parts;
};
}  // namespace

static void fill_part(void* arg, int part)
{
    const Fill* f = static_cast<const Fill*>(arg);
    LONG from, to;
    part_range(f->n, f->parts, part, &from, &to);
    for (LONG i = from; i < to; ++i)
        fill_entry(&f->entries[i], &f->view->entry(i), f->view->entry_path(i));
}

// A big directory's records (a path each) are filled in parts at the same time.
const LONG kFillPart = 1 << 17;
const int kFillThreads = 4;

static void fill_entries(const DirView& view, DirEntry* entries, LONG n)
{
    Fill fill{&view, entries, n,
              (int)std::min<LONG>(kFillThreads, std::max<LONG>(1, n / kFillPart))};
    run_in_parts(fill.parts, fill_part, &fill);
}

LONG liefere_Ausgabedaten(const char* path, LONG* count, DirEntry** array)
{
    *count = 0;
    *array = nullptr;
    DirView view;
    LONG n = look_up(path, &view);
    if (n > 0) {
        DirEntry* entries = new (std::nothrow) DirEntry[n]();
        if (entries) {
            fill_entries(view, entries, n);
            *array = entries;
            *count = n;
        }
    }
    trace_count(*count);
    return *count;
}
