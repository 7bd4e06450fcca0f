// The report writer: a header with the shown directory's totals, its entries in chart order.
#include "window/report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "chart/entries.h"
#include "platform/dos.h"
#include "platform/win.h"
#include "scan/findings.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

#define REPORT_NAME_COLUMNS 40
// Lines are collected and written in pieces of about this size.
#define REPORT_CHUNK 65536

// Appends v right-aligned in `width` columns, wider when it needs more digits.
static void append_number(std::string& out, uint64_t v, size_t width)
{
    char digits[20];
    size_t len = 0;
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (len < width) out.append(width - len, ' ');
    while (len)
        out += digits[--len];
}

// Names of printable ASCII are the rule: nothing to escape, one column per byte.
static bool plain_name(const std::string& path)
{
    for (unsigned char c : path)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

void append_report_line(std::string& out, char mark, const std::string& path, uint64_t alloc,
                        uint64_t bytes, uint64_t tree_files, uint64_t own_files)
{
    std::string escaped;
    size_t columns = 0;
    size_t keep = 0;
    const std::string* name = &path;
    if (plain_name(path)) {
        keep = columns = std::min<size_t>(path.size(), REPORT_NAME_COLUMNS);
    } else {
        escaped = escaped_name(path);
        name = &escaped;
        keep = utf8_prefix_bytes(escaped, REPORT_NAME_COLUMNS, &columns);
    }
    out += mark;
    out += " [";
    out.append(*name, 0, keep);
    out.append(REPORT_NAME_COLUMNS - columns, ' ');
    out += "]  Alloc ";
    append_number(out, alloc, 9);
    out += "  File ";
    append_number(out, bytes, 9);
    out += "  al ";
    append_number(out, tree_files, 4);
    out += "  fi ";
    append_number(out, own_files, 4);
    out += "\r\n";
}

static bool write_all(HFILE file, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ULONG written = 0;
        ULONG part = static_cast<ULONG>(std::min<size_t>(text.size() - done, REPORT_CHUNK));
        if (DosWrite(file, text.data() + done, part, &written) != NO_ERROR || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Writes the lines of the entries into the file as they fill a piece; false on a write error.
// The entries are listed in the order of the chart without moving them there.
static bool write_entries(HFILE file, std::string& out, LONG n, DirEntry* entries)
{
    const DirEntry& dir = entries[0];
    append_report_line(out, '#', dir.name, dir.tree_alloc, dir.tree_bytes, dir.tree_files,
                       dir.own_files);
    set_own_files_entry(entries);
    std::vector<LONG> order(n);
    entry_order(n, entries, order.data());
    for (LONG k = 0; k < n; k++) {
        // The chart's order jumps about the array; fetch ahead what the next lines read.
        if (k + 16 < n) __builtin_prefetch(&entries[order[k + 16]]);
        if (k + 8 < n) __builtin_prefetch(entries[order[k + 8]].name.data());
        const DirEntry& e = entries[order[k]];
        append_report_line(out, '*', e.name, e.tree_alloc, e.tree_bytes, e.tree_files, e.own_files);
        if (out.size() >= REPORT_CHUNK) {
            if (!write_all(file, out)) return false;
            out.clear();
        }
    }
    return true;
}

// After a batch report with --largest=N: the N largest files of the scan, biggest first, in the
// report's columns; the full path is never cut.
static void append_largest(std::string& out, ULONG count)
{
    std::shared_ptr<const ScanFindings> f = load_findings();
    if (!f) return;
    size_t n = std::min<size_t>(count, f->largest.size());
    for (size_t k = 0; k < n; k++) {
        const LargeFile& file = f->largest[k];
        out += "+ File ";
        append_number(out, file.bytes, 9);
        out += "  Alloc ";
        append_number(out, file.alloc, 9);
        out += "  ";
        out += escaped_name(file.dir_path + "\\" + file.name);
        out += "\r\n";
    }
    out += "\r\n";
}

// The box names the target and the system's reason: "Open Error: karu3.dat: Permission denied".
static LONG report_failed(HWND owner, const char* target)
{
    std::string text = karu3_text(IDS_BOX_OPEN_ERROR);
    if (target[0]) text.append(": ").append(escaped_name(target));
    const char* reason = DosQueryLastReason();
    if (reason && reason[0]) text.append(": ").append(reason);
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), karu3_text(IDS_BOX_PRINT), 0,
                  MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

LONG write_report(HWND owner)
{
    char target[CCHMAXPATH];
    snprintf(target, sizeof target, "%s", DruckerName);
    HFILE file = 0;
    if (DosOpenAppend(target, &file) != NO_ERROR) return report_failed(owner, target);

    std::string path = copy_path(Pfad_Anzeige);
    LONG count = 0;
    DirEntry* entries = nullptr;
    LONG n = liefere_Ausgabedaten(path.c_str(), &count, &entries);
    std::string out;
    out.reserve(REPORT_CHUNK + 512);
    bool written = true;
    if (n > 0) {
        written = write_entries(file, out, n, entries);
        delete[] entries;
    }
    out += "\r\n";
    if (auto_print && Largest_Listed) append_largest(out, Largest_Listed);
    written = written && write_all(file, out);
    // A report the target did not take whole counts as not written, also at the close.
    written = DosClose(file) == NO_ERROR && written;
    return written ? 1 : report_failed(owner, target);
}
