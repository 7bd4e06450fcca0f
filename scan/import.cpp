// The import: [1, minor, {metadata}, directory] read as a stream of values into a tree.
//
// A directory is an array whose first element is its info object and whose other elements
// are its entries: objects (files, excluded entries) and arrays (subdirectories). The open
// directories form a stack; a directory's children become one block when its array closes,
// as a scan's listing makes them, so nothing but the tree stays once the file is read.
// Directories add no bytes of their own, as in a scan. Anything else is refused with the byte
// at which it was found.
#include "scan/import.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/dos.h"
#include "platform/store.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "scan/scan_private.h"
#include "shell/names.h"

ImportedDrive imported_drive;

static void free_tree_children(DirNode* node);

namespace {

// Deeper than any tree a file system lets a path name.
const size_t kMaxDepth = 65536;

// What the next value of the top-level array or of a directory must be.
enum Expect { kTop, kMajor, kMinor, kMeta, kRoot, kInfo, kEntries, kEnd, kDone };

// The fields of one object (a directory's info or an entry) that the tree takes.
struct Fields {
    std::string name;
    bool named;
    uint64_t asize, dsize, dev, ino, nlink;
    bool has_dev, has_ino, hlnkc, excluded;
};

struct OpenDir {
    DirNode node;      // own figures, and the tree figures of the children closed so far
    std::string name;  // in the program's form
    uint64_t dev;      // the device of its entries
    std::vector<DirNode> subdirs;  // closed children; their names follow in `names`
    std::string names;
    std::unordered_set<std::string> taken;  // every entry's name, for duplicates
};

// A key of an object and where its value goes.
enum Field { kName, kAsize, kDsize, kDev, kIno, kNlink, kHlnkc, kExcluded, kOther };
struct KeyField {
    const char* key;
    Field field;
};
const KeyField key_fields[] = {
    {"name", kName}, {"asize", kAsize}, {"dsize", kDsize}, {"dev", kDev},
    {"ino", kIno},   {"nlink", kNlink}, {"hlnkc", kHlnkc}, {"excluded", kExcluded},
};

struct Import {
    Expect expect = kTop;
    int skip = 0;          // depth inside a value that is read over (metadata, unknown keys)
    bool in_meta = false;  // inside the metadata object
    bool in_object = false;
    bool info = false;  // the object is a directory's info
    Field field = kOther;
    bool progname = false;  // the metadata's value is the producer's name
    bool gdu = false;       // gdu names a linked file without ino first and marks the others
    Fields f;
    std::vector<OpenDir> dirs;
    LinkSet seen;
    ULONG wrong = 0;  // why the reading was stopped: a text id
    DirNode root_node;
    std::string root_names;
};

bool stop(Import* im, ULONG why)
{
    im->wrong = why;
    return false;
}

Field field_of(const char* key, ULONG cb)
{
    for (const KeyField& k : key_fields)
        if (std::strlen(k.key) == cb && std::memcmp(k.key, key, cb) == 0) return k.field;
    return kOther;
}

// A name a directory may hold: not empty, no '/', no NUL, not "." or "..".
bool fit_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// Gives the node one block of its closed children and their names, as a listing does.
bool store_block(DirNode* node, const std::vector<DirNode>& subdirs, const std::string& names)
{
    if (subdirs.empty()) return true;
    DirNode* children = child_block(names, (uint32_t)subdirs.size());
    if (!children) return false;
    for (size_t i = 0; i < subdirs.size(); ++i) {
        const char* name = children[i].name;
        children[i] = subdirs[i];
        children[i].name = name;
    }
    node->children = children;
    node->child_count = (uint32_t)subdirs.size();
    return true;
}

// A child node of the top directory with zero figures: an excluded directory of the walk.
bool add_subdir(Import* im, DirNode node, const std::string& name)
{
    OpenDir& parent = im->dirs.back();
    if (!parent.taken.insert(name).second) return stop(im, IDS_READ_DUPLICATE);
    if (parent.subdirs.size() >= 0xFFFFFFFFu) return stop(im, IDS_READ_TOO_MANY);
    parent.subdirs.push_back(node);
    parent.names.append(name.c_str(), name.size() + 1);
    add_subtree(&parent.node, &node);
    return true;
}

bool add_file(Import* im)
{
    OpenDir& dir = im->dirs.back();
    const Fields& f = im->f;
    std::string name = program_name(f.name);
    if (f.excluded) {
        DirNode zero;
        std::memset(&zero, 0, sizeof zero);
        return add_subdir(im, zero, name);
    }
    if (!dir.taken.insert(name).second) return stop(im, IDS_READ_DUPLICATE);
    bool counted = true;
    if (f.has_ino && (f.hlnkc || f.nlink > 1)) {
        uint64_t dev = f.has_dev ? f.dev : dir.dev;
        bool first = im->seen.insert({dev, f.ino}).second;
        counted = first && !(im->gdu && f.hlnkc);
    }
    dir.node.own_files += 1;
    dir.node.tree_files += 1;
    if (!counted) return true;
    dir.node.own_alloc += f.dsize;
    dir.node.own_bytes += f.asize;
    dir.node.tree_alloc += f.dsize;
    dir.node.tree_bytes += f.asize;
    return true;
}

bool take_info(Import* im)
{
    OpenDir& dir = im->dirs.back();
    const Fields& f = im->f;
    bool root = im->dirs.size() == 1;
    if (!root && !fit_name(f.name)) return stop(im, IDS_READ_BAD_NAME);
    dir.name = root ? f.name : program_name(f.name);
    if (f.has_dev) dir.dev = f.dev;
    if (!root && im->dirs[im->dirs.size() - 2].taken.count(dir.name))
        return stop(im, IDS_READ_DUPLICATE);
    return true;
}

bool close_dir(Import* im)
{
    OpenDir& dir = im->dirs.back();
    DirNode node = dir.node;
    if (!store_block(&node, dir.subdirs, dir.names)) return stop(im, IDS_READ_NO_MEMORY);
    if (im->dirs.size() == 1) {
        im->root_node = node;
        im->dirs.pop_back();
        im->expect = kEnd;
        return true;
    }
    std::string name = std::move(dir.name);
    im->dirs.pop_back();
    if (!add_subdir(im, node, name)) {
        free_tree_children(&node);
        return false;
    }
    return true;
}

BOOL begin_array(void* context)
{
    Import* im = (Import*)context;
    if (im->skip) return ++im->skip, TRUE;
    if (im->in_object)
        return im->field == kOther ? (im->skip = 1, TRUE) : stop(im, IDS_READ_IS_LIST);
    switch (im->expect) {
        case kTop:
            im->expect = kMajor;
            return TRUE;
        case kRoot:
        case kEntries: {
            if (im->dirs.size() >= kMaxDepth) return stop(im, IDS_READ_TOO_DEEP);
            uint64_t dev = im->dirs.empty() ? 0 : im->dirs.back().dev;
            im->dirs.emplace_back();
            std::memset(&im->dirs.back().node, 0, sizeof(DirNode));
            im->dirs.back().dev = dev;
            im->expect = kInfo;
            return TRUE;
        }
        case kInfo:
            return stop(im, IDS_READ_NO_INFO);
        default:
            return stop(im, IDS_READ_LIST_PLACE);
    }
}

BOOL end_array(void* context)
{
    Import* im = (Import*)context;
    if (im->skip) return --im->skip, TRUE;
    switch (im->expect) {
        case kEntries:
            return close_dir(im);
        case kEnd:
            im->expect = kDone;
            return TRUE;
        case kInfo:
            return stop(im, IDS_READ_NO_INFO);
        default:
            return stop(im, IDS_READ_EXPORT_EARLY);
    }
}

BOOL begin_object(void* context)
{
    Import* im = (Import*)context;
    if (im->skip) return ++im->skip, TRUE;
    if (im->in_object)
        return im->field == kOther ? (im->skip = 1, TRUE) : stop(im, IDS_READ_IS_OBJECT);
    if (im->in_meta) return im->skip = 1, TRUE;
    switch (im->expect) {
        case kMeta:
            im->in_meta = true;
            return TRUE;
        case kInfo:
        case kEntries:
            im->in_object = true;
            im->info = im->expect == kInfo;
            im->f = Fields();
            im->field = kOther;
            return TRUE;
        default:
            return stop(im, IDS_READ_OBJECT_PLACE);
    }
}

BOOL end_object(void* context)
{
    Import* im = (Import*)context;
    if (im->skip) return --im->skip, TRUE;
    if (im->in_meta) {
        im->in_meta = false;
        im->expect = kRoot;
        return TRUE;
    }
    im->in_object = false;
    if (!im->f.named) return stop(im, IDS_READ_NO_NAME);
    if (im->info) {
        im->expect = kEntries;
        return take_info(im);
    }
    if (!fit_name(im->f.name)) return stop(im, IDS_READ_BAD_NAME);
    return add_file(im);
}

BOOL key(void* context, const char* text, ULONG cb)
{
    Import* im = (Import*)context;
    if (im->skip) return TRUE;
    if (im->in_meta) {
        im->progname = cb == 8 && std::memcmp(text, "progname", 8) == 0;
        return TRUE;
    }
    im->field = field_of(text, cb);
    return TRUE;
}

// A plain value where the top-level array or a directory wants an entry.
BOOL scalar_in_place(Import* im)
{
    switch (im->expect) {
        case kMajor:
        case kMinor:
            return stop(im, IDS_READ_VERSION_TEXT);
        case kMeta:
            return stop(im, IDS_READ_META);
        default:
            return stop(im, IDS_READ_ENTRY);
    }
}

BOOL string(void* context, const char* text, ULONG cb)
{
    Import* im = (Import*)context;
    if (im->skip) return TRUE;
    if (im->in_meta) {
        if (im->progname) im->gdu = cb == 3 && std::memcmp(text, "gdu", 3) == 0;
        im->progname = false;
        return TRUE;
    }
    if (!im->in_object) return scalar_in_place(im);
    if (im->field == kName) {
        im->f.name.assign(text, cb);
        im->f.named = true;
    } else if (im->field == kExcluded) {
        im->f.excluded = true;
    } else if (im->field != kOther) {
        return stop(im, IDS_READ_TEXT);
    }
    return TRUE;
}

BOOL number(void* context, ULONG kind, uint64_t value)
{
    Import* im = (Import*)context;
    if (im->skip || im->in_meta) return TRUE;
    if (!im->in_object) {
        if (im->expect == kMajor) {
            if (kind != JSON_WHOLE || value != 1) return stop(im, IDS_READ_MAJOR);
            im->expect = kMinor;
            return TRUE;
        }
        if (im->expect == kMinor) {
            if (kind != JSON_WHOLE) return stop(im, IDS_READ_MINOR);
            im->expect = kMeta;
            return TRUE;
        }
        return scalar_in_place(im);
    }
    Fields& f = im->f;
    uint64_t* slot = nullptr;
    switch (im->field) {
        case kAsize:
            slot = &f.asize;
            break;
        case kDsize:
            slot = &f.dsize;
            break;
        case kDev:
            slot = &f.dev;
            f.has_dev = true;
            break;
        case kIno:
            slot = &f.ino;
            f.has_ino = true;
            break;
        case kNlink:
            slot = &f.nlink;
            break;
        case kOther:
            return TRUE;
        default:
            return stop(im, IDS_READ_NUMBER);
    }
    if (kind == JSON_TOO_BIG) return stop(im, IDS_READ_PAST_64);
    if (kind != JSON_WHOLE) return stop(im, IDS_READ_NOT_WHOLE);
    *slot = value;
    return TRUE;
}

BOOL boolean(void* context, BOOL value)
{
    Import* im = (Import*)context;
    if (im->skip || im->in_meta) return TRUE;
    if (!im->in_object) return scalar_in_place(im);
    if (im->field == kHlnkc)
        im->f.hlnkc = value != FALSE;
    else if (im->field != kOther && im->field != kExcluded)
        return stop(im, IDS_READ_BOOLEAN);
    return TRUE;
}

BOOL null(void* context)
{
    Import* im = (Import*)context;
    if (im->skip || im->in_meta) return TRUE;
    if (!im->in_object) return scalar_in_place(im);
    if (im->field == kName) return stop(im, IDS_READ_NAME_MISSING);
    return TRUE;
}

}  // namespace

// Frees the blocks below a node that is not itself on the heap.
static void free_tree_children(DirNode* node)
{
    DirNode* holder = new_root("");
    if (!holder) return;
    holder->children = node->children;
    holder->child_count = node->child_count;
    free_tree(holder);
    node->children = nullptr;
    node->child_count = 0;
}

// The reader's reason by its code, as the user reads it.
static const struct {
    ULONG why;
    ULONG text;
} json_wrongs[] = {
    {JSON_WRONG_EMPTY, IDS_JSON_EMPTY},           {JSON_WRONG_TRAILING, IDS_READ_TRAILING},
    {JSON_WRONG_VALUE, IDS_JSON_VALUE},           {JSON_WRONG_KEY, IDS_JSON_KEY},
    {JSON_WRONG_COLON, IDS_JSON_COLON},           {JSON_WRONG_OBJECT_END, IDS_JSON_OBJECT_END},
    {JSON_WRONG_ARRAY_END, IDS_JSON_ARRAY_END},   {JSON_WRONG_UNICODE, IDS_JSON_UNICODE},
    {JSON_WRONG_SURROGATE, IDS_JSON_SURROGATE},   {JSON_WRONG_ESCAPE, IDS_JSON_ESCAPE},
    {JSON_WRONG_QUOTE, IDS_JSON_QUOTE},           {JSON_WRONG_ENCODING, IDS_JSON_ENCODING},
    {JSON_WRONG_NUMBER_BIG, IDS_JSON_NUMBER_BIG}, {JSON_WRONG_FRACTION, IDS_JSON_FRACTION},
    {JSON_WRONG_EXPONENT, IDS_JSON_EXPONENT},     {JSON_WRONG_CUT, IDS_JSON_CUT},
};

static ULONG json_wrong_text(ULONG why)
{
    for (const auto& w : json_wrongs)
        if (w.why == why) return w.text;
    return IDS_JSON_OTHER;
}

DirNode* import_export(const char* file, const char* drive, std::string* error)
{
    HSTOREIN in;
    APIRET rc = StoreOpen(file, &in);
    if (rc != NO_ERROR) {
        *error = karu3_textf(IDS_READ_UNREADABLE, file, (unsigned long)rc);
        return nullptr;
    }
    Import im;
    std::memset(&im.root_node, 0, sizeof im.root_node);
    const JsonEvents events = {&im, begin_array, end_array, begin_object, end_object,
                               key, string,      number,    boolean,      null};
    uint64_t offset = 0;
    ULONG why = JSON_WRONG_OTHER;
    rc = JsonRead(in, &events, &offset, &why);
    StoreInClose(in);
    ULONG what = json_wrong_text(why);
    if (rc == NO_ERROR && im.expect != kDone) {
        rc = ERROR_INVALID_DATA;
        what = IDS_READ_EXPORT_EARLY;
    }
    if (rc != NO_ERROR) {
        // What was built so far goes: the open directories' closed children and the root.
        for (OpenDir& dir : im.dirs)
            for (DirNode& child : dir.subdirs)
                free_tree_children(&child);
        free_tree_children(&im.root_node);
        if (rc == ERROR_INTERRUPT) what = im.wrong ? im.wrong : IDS_READ_STOPPED;
        std::string reason = rc != ERROR_INTERRUPT && rc != ERROR_INVALID_DATA
                                 ? karu3_textf(IDS_READ_ERROR, (unsigned long)rc)
                                 : karu3_text(what);
        *error = karu3_textf(IDS_READ_AT, file, (unsigned long long)offset, reason.c_str());
        return nullptr;
    }
    DirNode* root = new_root(drive);
    if (!root) {
        free_tree_children(&im.root_node);
        *error = std::string(file) + ": " + karu3_text(IDS_READ_NO_MEMORY);
        return nullptr;
    }
    const char* name = root->name;
    *root = im.root_node;
    root->name = name;
    return root;
}

char free_drive_letter(void)
{
    char host[4096];
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        char drive[3] = {letter, ':', 0};
        if (DosQueryHostName(drive, host, sizeof host) == ERROR_INVALID_DRIVE) return letter;
    }
    return 0;
}
