// The drive's file types as chart entries, so the pie and legend draw them as they draw a
// directory's entries, each share taken of the drive.
#include <memory>

#include "chart/types.h"
#include "scan/findings.h"

LONG type_entries(DirEntry** array)
{
    *array = nullptr;
    std::shared_ptr<const ScanFindings> f = load_findings();
    if (!f || f->types.empty()) return 0;
    LONG n = static_cast<LONG>(f->types.size());
    DirEntry* out = new DirEntry[n]();
    for (LONG i = 0; i < n; i++) {
        const FileType& t = f->types[i];
        out[i].name = type_label(t);
        out[i].tree_alloc = t.alloc;
        out[i].tree_bytes = t.bytes;
        out[i].own_files = t.files;
        out[i].tree_files = t.files;
    }
    // The first entry stands where a directory's own files stand: its own figures are the
    // type's, its tree figures the drive's, which the shares are taken of.
    out[0].own_alloc = out[0].tree_alloc;
    out[0].own_bytes = out[0].tree_bytes;
    out[0].tree_alloc = f->tree->root->tree_alloc;
    out[0].tree_bytes = f->tree->root->tree_bytes;
    out[0].tree_files = f->tree->root->tree_files;
    *array = out;
    return n;
}
