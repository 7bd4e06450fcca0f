// Moving through the measured tree with the keyboard, the legend and the history.
#include "window/navigate.h"

#include <cstdio>

#include "chart/shown.h"
#include "chart/changes.h"
#include "chart/entries.h"
#include "chart/slices.h"
#include "platform/dos.h"
#include "platform/win.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"

// Counted and posted under the lock torte resets under, so its count of the posts and of
// those for the marks alone agree.
static void post_marks(bool alone)
{
    std::lock_guard<std::mutex> hold(path_lock);
    chart_marks.selected = selected_entry;
    chart_marks.selected_place = selected_at;
    chart_marks.hover = hover_entry;
    if (alone) chart_marks.marks_posts++;
    DosPostEventSem(sem_torte);
}

void request_redraw(void)
{
    post_marks(false);
}

void request_marks(void)
{
    post_marks(true);
}

std::string parent_of(std::string path)
{
    for (size_t i = path.size(); i-- > 1;) {
        if (path[i] == '\\') {
            path.resize(i);
            break;
        }
    }
    return path;
}

void note_directory_change(const std::string& was)
{
    Typen_Ansicht = 0;
    if (was == copy_path(Pfad_Anzeige)) return;
    if (history_back.empty() || history_back.back() != was) history_back.push_back(was);
    history_forward.clear();
    selected_entry.clear();
    hover_entry.clear();
}

void show_directory(const std::string& path)
{
    // A directory that only the baseline has has no chart of its own.
    if (only_in_baseline(path)) return;
    std::string was = copy_path(Pfad_Anzeige);
    set_path(Pfad_Anzeige, path);
    note_directory_change(was);
    request_redraw();
}

void show_parent(void)
{
    show_directory(parent_of(copy_path(Pfad_Anzeige)));
}

void show_root(void)
{
    std::string shown = copy_path(Pfad_Anzeige);
    show_directory(shown.substr(0, shown.size() < 2 ? shown.size() : 2));
}

static bool still_measured(const std::string& path)
{
    DirView view;
    if (view_Ausgabedaten(path.c_str(), &view) > 0) return true;
    LONG n = 0;
    DirEntry* entries = nullptr;
    provisional_Ausgabedaten(path.c_str(), &n, &entries);
    delete[] entries;
    return n > 0;
}

// Takes the nearest directory from `from` that the tree still holds; the current one goes
// onto `to`.
static void step_history(std::vector<std::string>& from, std::vector<std::string>& to)
{
    while (!from.empty()) {
        std::string path = from.back();
        from.pop_back();
        if (!still_measured(path)) continue;
        to.push_back(copy_path(Pfad_Anzeige));
        set_path(Pfad_Anzeige, path);
        selected_entry.clear();
        hover_entry.clear();
        request_redraw();
        return;
    }
}

void go_back(void)
{
    step_history(history_back, history_forward);
}

void go_forward(void)
{
    step_history(history_forward, history_back);
}

// Past the legend's lines the walk goes on through the entries folded into its last line.
void move_selection(LONG step)
{
    LONG count = shown_total();
    if (count == 0) return;
    LONG k = shown_index(selected_entry, selected_at);
    k = k < 0 ? 0 : std::max<LONG>(0, std::min<LONG>(count - 1, k + step));
    ShownEntry e;
    if (!shown_entry(k, &e)) return;
    selected_entry = e.path;
    selected_at = k;
    request_marks();
}

void open_selected(void)
{
    LONG k = shown_index(selected_entry, selected_at);
    ShownEntry e;
    if (shown_entry(k < 0 ? 0 : k, &e)) show_directory(e.path);
}

bool entry_at(HPS ps, LONG x, LONG y, std::string* path)
{
    if (hit_slice_path(ps, x, y, path) >= 0) return true;
    ShownEntry e;
    if (!shown_entry(legend_hit(x, y), &e)) return false;
    *path = e.path;
    return true;
}

void track_pointer(HWND client, LONG x, LONG y)
{
    HPS ps = WinGetPS(client);
    std::string path;
    entry_at(ps, x, y, &path);
    WinReleasePS(ps);
    if (path == hover_entry) return;
    hover_entry = path;
    request_marks();
    WinSetToolTip(client, path.empty() ? "" : entry_tip(shown_index(path)).c_str());
}

void chart_drawn(void)
{
    if (shown_directory() != copy_path(Pfad_Anzeige)) return;
    // The biggest so far need not be the biggest: the final chart picks.
    if (chart_source == CHART_PROVISIONAL) return;
    ShownEntry e;
    selected_at = shown_index(selected_entry, selected_at);
    if (selected_at < 0 && shown_entry(0, &e)) {
        selected_entry = e.path;
        selected_at = 0;
    }
}

// 1.234.567 in German, 1,234,567 in English: the digit groups of the user's language.
static std::string grouped(uint64_t n)
{
    std::string digits = std::to_string(n), out;
    const char* mark = karu3_text(IDS_DIGIT_GROUP);
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += mark;
        out += digits[i];
    }
    return out;
}

static std::string size_line(ULONG label, uint64_t bytes)
{
    char size[32], line[160];
    format_size_text(bytes, size);
    const char* shown = size;
    while (*shown == ' ')
        shown++;
    std::snprintf(line, sizeof line, karu3_text(IDS_TIP_BYTES), karu3_text(label), shown,
                  grouped(bytes).c_str());
    return line;
}

std::string entry_tip(LONG k)
{
    ShownEntry e;
    if (!shown_entry(k, &e)) return std::string();
    char host[4096] = "";
    if (DosQueryHostName(e.path.c_str(), host, sizeof host) != NO_ERROR)
        std::snprintf(host, sizeof host, "%s", e.path.c_str());
    bool own = e.path == shown_directory();
    std::string tip = std::string(host) + (own ? karu3_text(IDS_TIP_OWN) : "") + "\n";
    tip += size_line(IDS_TIP_SIZE, e.bytes);
    tip += size_line(IDS_TIP_ALLOC, e.alloc);
    tip += size_line(IDS_TIP_SLACK, e.alloc > e.bytes ? e.alloc - e.bytes : 0);
    char files[96];
    std::snprintf(files, sizeof files, karu3_text(IDS_TIP_FILES), grouped(e.own_files).c_str());
    tip += files;
    if (!own) {
        std::snprintf(files, sizeof files, karu3_text(IDS_TIP_TREE_FILES),
                      grouped(e.tree_files).c_str());
        tip += files;
    }
    // printf writes the C locale's point; the user's language may want its comma.
    std::string share = karu3_textf(IDS_TIP_SHARE, e.share);
    size_t point = share.find('.');
    if (point != std::string::npos) share.replace(point, 1, karu3_text(IDS_DECIMAL_MARK));
    return tip + share;
}
