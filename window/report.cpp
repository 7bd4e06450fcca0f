// The report writer: a header with the shown directory's totals, its entries in chart order.
#include "window/report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "chart/entries.h"
#include "platform/dos.h"
#include "platform/win.h"
#include "scan/findings.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/names.h"
#include "shell/parts.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

#define REPORT_NAME_COLUMNS 40
// Lines are collected and written in pieces of about this size.
#define REPORT_CHUNK 65536

// Writes v right-aligned in `width` columns at p, wider when it needs more digits; returns
// the end. Two digits at a time: a report may have millions of lines.
static char* put_number(char* p, uint64_t v, size_t width)
{
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[20];
    char* d = digits + sizeof digits;
    while (v >= 100) {
        d -= 2;
        memcpy(d, pairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        d -= 2;
        memcpy(d, pairs + 2 * v, 2);
    } else {
        *--d = static_cast<char>('0' + v);
    }
    size_t len = static_cast<size_t>(digits + sizeof digits - d);
    if (width > len) {
        // The columns are at most 9 wide: blanks for all of them, the digits over their end.
        memcpy(p, "                ", 16);
        p += width - len;
    }
    memcpy(p, d, len);
    return p + len;
}

static void append_number(std::string& out, uint64_t v, size_t width)
{
    char digits[48];
    out.append(digits, static_cast<size_t>(put_number(digits, v, width) - digits));
}

// The rest of a line after its name: ']', the four figures and CR LF.
static char* put_figures(char* p, uint64_t alloc, uint64_t bytes, uint64_t tree_files,
                         uint64_t own_files)
{
    memcpy(p, "]  Alloc ", 9);
    p = put_number(p + 9, alloc, 9);
    memcpy(p, "  File ", 7);
    p = put_number(p + 7, bytes, 9);
    memcpy(p, "  al ", 5);
    p = put_number(p + 5, tree_files, 4);
    memcpy(p, "  fi ", 5);
    p = put_number(p + 5, own_files, 4);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// Printable ASCII; not NUL either.
static bool plain_byte(char c)
{
    return static_cast<unsigned char>(c - 0x20) < 0x5F;
}

// How many of the first `room` bytes of the C string s are printable ASCII in a row.
static size_t plain_run(const char* s, size_t room)
{
    size_t k = 0;
    while (k < room && plain_byte(s[k]))
        k++;
    return k;
}

// The line of the path dir + "\\" + leaf (dir alone when leaf is null). Names of printable
// ASCII are the rule: one column per byte, and only the first 40 bytes are read. Any other
// name is escaped whole first.
static void append_line(std::string& out, char mark, std::string_view dir, const char* leaf,
                        uint64_t alloc, uint64_t bytes, uint64_t tree_files, uint64_t own_files)
{
    // Mark, a name of at most 40 characters of 4 bytes each, four figures of at most 20 digits.
    char line[3 + 4 * REPORT_NAME_COLUMNS + 128];
    char* p = line;
    *p++ = mark;
    *p++ = ' ';
    *p++ = '[';
    char* name = p;
    // The 40 columns blank first; the name's bytes go over them.
    memcpy(name, "                                                ", REPORT_NAME_COLUMNS);
    size_t columns = std::min<size_t>(dir.size(), REPORT_NAME_COLUMNS);
    bool plain = true;
    for (size_t i = 0; i < columns; i++)
        plain = plain_byte(name[i] = dir[i]) && plain;
    if (plain && leaf && columns < REPORT_NAME_COLUMNS) {
        name[columns++] = '\\';
        size_t room = REPORT_NAME_COLUMNS - columns;
        size_t run = plain_run(leaf, room);
        // A byte that is neither printable nor the end within the columns.
        plain = run == room || leaf[run] == 0;
        memcpy(name + columns, leaf, run);
        columns += run;
    }
    p = name + columns;
    if (!plain) {
        std::string path(dir);
        if (leaf) path.append(1, '\\').append(leaf);
        std::string escaped = escaped_name(path);
        size_t keep = utf8_prefix_bytes(escaped, REPORT_NAME_COLUMNS, &columns);
        memcpy(name, escaped.data(), keep);
        p = name + keep;
    }
    if (!plain) memset(p, ' ', REPORT_NAME_COLUMNS - columns);
    p = put_figures(p + (REPORT_NAME_COLUMNS - columns), alloc, bytes, tree_files, own_files);
    out.append(line, static_cast<size_t>(p - line));
}

void append_report_line(std::string& out, char mark, const std::string& path, uint64_t alloc,
                        uint64_t bytes, uint64_t tree_files, uint64_t own_files)
{
    append_line(out, mark, path, nullptr, alloc, bytes, tree_files, own_files);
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

// The line of entry i of the view: the directory's own files (entry 0) by their own size.
static void append_entry(std::string& out, const DirView& view, LONG i)
{
    const DirNode& e = view.entry(i);
    if (i == 0)
        append_line(out, '*', view.path, nullptr, e.own_alloc, e.own_bytes, e.tree_files,
                    e.own_files);
    else
        append_line(out, '*', view.path, e.name, e.tree_alloc, e.tree_bytes, e.tree_files,
                    e.own_files);
}

// Lines of the places from..to of a big report, made in parts at the same time, each into a
// text of its own.
struct ReportBlock {
    const DirView* view;
    const EntryKey* order;
    LONG from, to;
    int parts;
    std::string text[PARTS_MAX];
};

static void format_part(void* arg, int part)
{
    ReportBlock* b = static_cast<ReportBlock*>(arg);
    LONG from, to;
    part_range(b->to - b->from, b->parts, part, &from, &to);
    from += b->from;
    to += b->from;
    std::string& out = b->text[part];
    out.clear();
    for (LONG k = from; k < to; k++) {
        // The chart's order jumps about the tree; fetch ahead what the next lines read.
        if (k + 16 < to && b->order[k + 16].index)
            __builtin_prefetch(&b->view->entry(b->order[k + 16].index));
        if (k + 8 < to && b->order[k + 8].index)
            __builtin_prefetch(b->view->entry(b->order[k + 8].index).name);
        append_entry(out, *b->view, b->order[k].index);
    }
}

// Places of a report made at a time, and the most parts they are made in.
const LONG kReportBlock = 1 << 17;
const int kReportParts = 4;

// Writes the lines of the entries into the file block by block; false on a write error. The
// entries are read where they lie in the tree, in the order of the chart: the directory's own
// files (entry 0) by their own size among the subdirectories.
static bool write_entries(HFILE file, std::string& out, LONG n, const DirView& view)
{
    const DirNode& dir = *view.node;
    append_line(out, '#', view.path, nullptr, dir.tree_alloc, dir.tree_bytes, dir.tree_files,
                dir.own_files);
    std::vector<EntryKey> order(n);
    order[0] = {dir.own_alloc, 0};
    for (LONG i = 1; i < n; i++)
        order[i] = {dir.children[i - 1].tree_alloc, i};
    sort_entry_keys(n, order.data());
    if (n < kReportBlock / 8) {
        for (LONG k = 0; k < n; k++)
            append_entry(out, view, order[k].index);
        return true;
    }
    if (!write_all(file, out)) return false;
    out.clear();
    auto block = std::make_unique<ReportBlock>();
    block->view = &view;
    block->order = order.data();
    for (LONG from = 0; from < n; from += kReportBlock) {
        block->from = from;
        block->to = std::min(n, from + kReportBlock);
        block->parts = (int)std::min<LONG>(kReportParts, (block->to - from) / 1024 + 1);
        run_in_parts(block->parts, format_part, block.get());
        for (int p = 0; p < block->parts; p++)
            if (!write_all(file, block->text[p])) return false;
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
    DirView view;
    LONG n = view_Ausgabedaten(path.c_str(), &view);
    std::string out;
    out.reserve(REPORT_CHUNK + 512);
    bool written = n <= 0 || write_entries(file, out, n, view);
    out += "\r\n";
    if (auto_print && Largest_Listed) append_largest(out, Largest_Listed);
    written = written && write_all(file, out);
    // A report the target did not take whole counts as not written, also at the close.
    written = DosClose(file) == NO_ERROR && written;
    return written ? 1 : report_failed(owner, target);
}
