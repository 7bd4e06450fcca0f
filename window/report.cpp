// The report writer: a header with the shown directory's totals, its entries in chart order.
#include "window/report.h"

#include <algorithm>
#include <cstdio>

#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "platform/win.h"
#include "scan/lesedir.h"
#include "shell/globals.h"
#include "shell/names.h"

#define REPORT_NAME_COLUMNS 40
// Lines are collected and written in pieces of about this size.
#define REPORT_CHUNK 65536

void append_report_line(std::string& out, char mark, const std::string& path, uint64_t alloc,
                        uint64_t bytes, uint64_t tree_files, uint64_t own_files)
{
    std::string name = escaped_name(path);
    size_t columns = 0;
    size_t keep = utf8_prefix_bytes(name, REPORT_NAME_COLUMNS, &columns);
    char figures[160];
    int len = snprintf(
        figures, sizeof figures, "]  Alloc %9llu  File %9llu  al %4llu  fi %4llu\r\n",
        static_cast<unsigned long long>(alloc), static_cast<unsigned long long>(bytes),
        static_cast<unsigned long long>(tree_files), static_cast<unsigned long long>(own_files));
    out += mark;
    out += " [";
    out.append(name, 0, keep);
    out.append(REPORT_NAME_COLUMNS - columns, ' ');
    out.append(figures, static_cast<size_t>(len));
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
static bool write_entries(HFILE file, std::string& out, LONG n, DirEntry* entries)
{
    const DirEntry& dir = entries[0];
    append_report_line(out, '#', dir.name, dir.tree_alloc, dir.tree_bytes, dir.tree_files,
                       dir.own_files);
    set_own_files_entry(entries);
    sort_entries(0, n - 1, entries);
    for (LONG i = 0; i < n; i++) {
        const DirEntry& e = entries[i];
        append_report_line(out, '*', e.name, e.tree_alloc, e.tree_bytes, e.tree_files, e.own_files);
        if (out.size() >= REPORT_CHUNK) {
            if (!write_all(file, out)) return false;
            out.clear();
        }
    }
    return true;
}

static LONG report_failed(HWND owner)
{
    WinMessageBox(HWND_DESKTOP, owner, "Open Error", "Print/Write", 0, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

LONG write_report(HWND owner)
{
    char target[CCHMAXPATH];
    snprintf(target, sizeof target, "%s", DruckerName);
    HFILE file = 0;
    if (DosOpenAppend(target, &file) != NO_ERROR) return report_failed(owner);

    std::string path = copy_path(Pfad_Anzeige);
    LONG count = 0;
    DirEntry* entries = nullptr;
    LONG n = liefere_Ausgabedaten(path.c_str(), &count, &entries);
    std::string out;
    bool written = true;
    if (n > 0) {
        written = write_entries(file, out, n, entries);
        delete[] entries;
    }
    out += "\r\n";
    written = written && write_all(file, out);
    // A report the target did not take whole counts as not written, also at the close.
    written = DosClose(file) == NO_ERROR && written;
    return written ? 1 : report_failed(owner);
}
