// The export: [1, 2, {metadata}, directory], a directory being an array of its info object
// and its entries, a file an object with name, asize, dsize and, with several names, ino,
// nlink and hlnkc. Written by the one-thread walk in walk order while it scans, so the file
// grows with the walk and memory stays the tree's. Directories carry no figures of their own,
// as in the tree, so readers sum the same totals.
#include "scan/export.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/store.h"
#include "scan/scan_private.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

namespace {
struct Export {
    HJSONOUT json;
    bool rooted;            // the root's array is open
    std::string root_name;  // the drive's Linux directory
};

void put_name(HJSONOUT json, const std::string& name)
{
    JsonKey(json, "name");
    JsonString(json, name.data(), (ULONG)name.size());
}

void entered(void* context, const char*, const DirNode* node)
{
    Export* e = (Export*)context;
    JsonNewline(e->json);
    JsonBeginArray(e->json);
    JsonBeginObject(e->json);
    put_name(e->json, e->rooted ? shown_name(node->name) : e->root_name);
    e->rooted = true;
    JsonEndObject(e->json);
}

void file(void* context, const FILEFINDBUF3* found)
{
    Export* e = (Export*)context;
    JsonNewline(e->json);
    JsonBeginObject(e->json);
    put_name(e->json, shown_name(found->achName));
    JsonKey(e->json, "asize");
    JsonNumber(e->json, found->cbFile);
    JsonKey(e->json, "dsize");
    JsonNumber(e->json, found->cbFileAlloc);
    if (found->cLinks > 1) {
        JsonKey(e->json, "ino");
        JsonNumber(e->json, found->idFile);
        JsonKey(e->json, "nlink");
        JsonNumber(e->json, found->cLinks);
        JsonKey(e->json, "hlnkc");
        JsonBool(e->json, TRUE);
    }
    JsonEndObject(e->json);
}

void left(void* context, const DirNode*)
{
    JsonEndArray(((Export*)context)->json);
}

// A write that failed (a reader that has gone, a full disk) ends the walk there.
bool write_failed(void* context)
{
    return JsonQueryError(((Export*)context)->json) != NO_ERROR;
}

std::string host_directory(const char* drive)
{
    std::vector<char> host(8192);
    if (DosQueryHostName(drive, host.data(), (ULONG)host.size()) != NO_ERROR) return drive;
    return host.data();
}
}  // namespace

int export_drive(const char* path, const char* file_name, const char* version)
{
    char drive[3] = {path[0], ':', 0};
    HSTORE out;
    APIRET rc = StoreCreate(file_name, &out);
    if (rc != NO_ERROR) {
        std::fprintf(stderr, karu3_text(IDS_ERR_EXPORT_CREATE), file_name, (unsigned long)rc);
        return 1;
    }
    Export e;
    e.rooted = false;
    e.json = JsonOpen(out);
    e.root_name = host_directory(drive);
    JsonBeginArray(e.json);
    JsonNumber(e.json, 1);
    JsonNumber(e.json, 2);
    JsonBeginObject(e.json);
    JsonKey(e.json, "progname");
    JsonString(e.json, "karu3", 5);
    JsonKey(e.json, "progver");
    JsonString(e.json, version, (ULONG)std::strlen(version));
    JsonKey(e.json, "timestamp");
    JsonNumber(e.json, (uint64_t)std::time(nullptr));
    JsonEndObject(e.json);

    scanned_bytes = 0;
    drive_used = drive_used_bytes((ULONG)(drive[0] - 'A' + 1));
    const WalkWatch watch = {&e, entered, file, left, write_failed};
    ExcludeScope excluded;
    DirNode* tree = walk_tree(drive, &watch);
    bool walked = tree != nullptr;
    free_tree(tree);
    JsonEndArray(e.json);
    JsonNewline(e.json);
    rc = JsonClose(e.json);
    if (rc == NO_ERROR) rc = StoreWrite(out, "\n", 1);
    APIRET closed = StoreClose(out, walked && rc == NO_ERROR);
    if (rc == NO_ERROR) rc = closed;
    // A walk that a failed write ended is no drive that could not be read.
    if (rc != NO_ERROR) {
        std::fprintf(stderr, karu3_text(IDS_ERR_EXPORT_WRITE), file_name, (unsigned long)rc);
        return 1;
    }
    if (!walked) {
        std::fprintf(stderr, karu3_text(IDS_ERR_EXPORT_DRIVE), file_name, drive);
        return 1;
    }
    return 0;
}
