// The whole program started in the test's own process on the offscreen platform.
#include "tests/gui/mainwin_app.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include <QAccessible>
#include <QApplication>

#include "chart/slices.h"
#include "platform/dos.h"
#include "platform/dos/kit/dos_hooks.h"
#include "platform/win/kit/win_test.h"
#include "shell/globals.h"
#include "shell/karu3.h"
#include "tests/support/env.h"

namespace fs = std::filesystem;

// Eight colours are given and the language sets the other 40 entries to zero. The constructor
// writes all 48 to the profile, not just these eight.
const uint32_t test_slice_colors[48] = {
    0xE00000, 0x00B000, 0x0000E0, 0xE0A000, 0x00C0C0, 0xC000C0, 0x806040, 0x408080,
};

// Prepares all that the program reads when it starts: the profile, the drive variable, the state
// directory and the working directory. start() has to come afterwards. A constructor cannot report
// a test failure, so a failed chdir aborts instead of letting the program run in the wrong
// directory.
MainApp::MainApp(uint16_t auto_start, bool with_colours)
{
    f = make_batch_fixture(karu3_test_home() + "/gui");
    if (with_colours)
        put_profile(f.ini, "Slice", "Color", test_slice_colors, sizeof test_slice_colors);
    put_profile(f.ini, "Global", "Auto_Start", &auto_start, 2);
    setenv("KARU3_DRIVES", ("T=" + f.root).c_str(), 1);
    setenv("XDG_STATE_HOME", f.state.c_str(), 1);
    if (chdir(f.work.c_str()) != 0) std::abort();
}

MainApp::~MainApp()
{
    // The worker threads must be gone before the process ends.
    if (!ended && hwnd_client) {
        // Needed only if the test has not called finish() itself; ended keeps karu3_end from being
        // called twice.
        WinPostMsg(hwnd_client, WM_CLOSE, MPVOID, MPVOID);
        finish();
    }
}

bool MainApp::start(std::vector<std::string> args)
{
    // argv points into these strings, so the vector must not change once the pointers have been
    // collected. The closing null matches what main receives.
    std::vector<std::string> all = {"karu3", "-I" + f.ini};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (karu3_start((int)all.size(), argv.data()) != 0) return false;
    win_test_process();
    return true;
}

// Handles messages in slices of 10 ms until done() holds. The condition is asked once more after
// the deadline, so one met during the last slice still counts.
bool MainApp::pump_until(const std::function<bool()>& done, int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        win_test_process_for(10);
    }
    return true;
}

std::string MainApp::title()
{
    char text[256] = "";
    WinQueryWindowText(hwnd_frame, sizeof text, text);
    return text;
}

bool MainApp::wait_for_chart(const std::string& path, int files)
{
    std::string head = version_text;
    head.append("  ").append(path).append(" ");
    // The comma belongs to the match: for 12 files the title has to end in ",12", so ",112" is not
    // mistaken for it.
    std::string tail = ",";
    tail.append(std::to_string(files));
    return pump_until([&] {
        std::string t = title();
        return t.rfind(head, 0) == 0 && t.size() > tail.size() &&
               t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
    });
}

std::vector<uint32_t> MainApp::pixels(HWND hwnd, LONG* cx, LONG* cy)
{
    win_test_process();
    // Called twice: without a buffer it reports the size, then it fills the buffer made to fit.
    win_test_image(hwnd, cx, cy, nullptr, 0);
    std::vector<uint32_t> buf((size_t)(*cx) * (size_t)(*cy));
    win_test_image(hwnd, cx, cy, (ULONG*)buf.data(), (ULONG)buf.size());
    return buf;
}

// The window's queue handled, both drawing threads wait for work and none is posted.
static bool drawing_idle(void)
{
    // The queue comes first because handling a message may wake a drawing thread. Only then does
    // it mean something that both threads wait on their semaphores.
    win_test_process();
    return dos_hook_thread_waits(thread_args.tid_torte, sem_torte) &&
           dos_hook_thread_waits(thread_args.tid_pfad_gefunden, sem_pfad_gefunden);
}

// Gives false if the drawing has not come to rest within hang_ms, so callers have to look at the
// result.
bool MainApp::settle()
{
    return pump_until(drawing_idle, hang_ms);
}

std::vector<uint32_t> MainApp::settled_pixels(HWND hwnd, LONG* cx, LONG* cy)
{
    // Two captures that agree, each between moments at which the drawing was idle: a loaded
    // machine may stop a drawing thread halfway for longer than any pause.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_ms);
    std::vector<uint32_t> last;
    while (std::chrono::steady_clock::now() < until && settle()) {
        std::vector<uint32_t> now = pixels(hwnd, cx, cy);
        // Taking the picture handles messages too and may have set off new drawing, so a picture
        // taken in that time is dropped.
        if (!drawing_idle()) continue;
        // last starts out empty, so at least two captures are needed before one is returned.
        if (now == last) return now;
        last = std::move(now);
    }
    // Reached when the time is up: the caller gets the current picture, settled or not.
    return pixels(hwnd, cx, cy);
}

bool MainApp::show_bar(LONG bar)
{
    LONG cx = 0, cy = 0;
    // The drawing is brought to rest first, so that the post below meets a thread already waiting
    // on its semaphore. The picture itself is not used.
    settled_pixels(hwnd_client, &cx, &cy);
    DosPostEventSem(sem_pfad_gefunden);
    return pump_until([&] { return win_test_pixel(hwnd_client, client_width() - 2, 1) == bar; });
}

// Returns the number of pixels of exactly this colour. where may be null; if the colour is not
// found, *where is left as it was.
long MainApp::count_color(uint32_t rgb, POINTL* where)
{
    // Counted on the settled picture: the title that a wait sees is set before the drawing
    // thread has painted the chart.
    LONG cx = 0, cy = 0;
    std::vector<uint32_t> px = settled_pixels(hwnd_client, &cx, &cy);
    long n = 0;
    // The point handed back lies well inside the colour, away from the slice's edges.
    long best = -1;
    // The two-pixel margin keeps the neighbour reads, which reach up to two pixels in each
    // direction, inside the buffer.
    for (LONG y = 2; y < cy - 2; ++y)
        for (LONG x = 2; x < cx - 2; ++x) {
            if (px[(size_t)(y * cx + x)] != rgb) continue;
            ++n;
            long inside = 0;
            for (LONG d = 1; d <= 2; ++d)
                inside += (px[(size_t)(y * cx + x + d)] == rgb) +
                          (px[(size_t)(y * cx + x - d)] == rgb) +
                          (px[(size_t)((y + d) * cx + x)] == rgb) +
                          (px[(size_t)((y - d) * cx + x)] == rgb);
            // inside counts matching neighbours, 8 at most. Only a better count replaces the
            // point, so the first of several equals is kept.
            if (where && inside > best) {
                best = inside;
                *where = {x, y};
            }
        }
    return n;
}

// Expects the close to be under way already: it only handles messages until the queue reports its
// end, then shuts the program down. karu3_end is called after a timeout too.
int MainApp::finish(int timeout_ms)
{
    pump_until([] { return win_test_process() == TRUE; }, timeout_ms);
    exit_code = karu3_end();
    ended = true;
    return exit_code;
}

int64_t profile_long(const std::string& ini, const char* app, const char* key)
{
    std::string value;
    // -1 stands for a missing key and for a value that is not four bytes long; a stored -1 cannot
    // be told apart from these.
    if (!get_profile(ini, app, key, &value) || value.size() != 4) return -1;
    int32_t v = 0;
    std::memcpy(&v, value.data(), 4);
    return v;
}

LONG client_width(void)
{
    RECTL r;
    WinQueryWindowRect(hwnd_client, &r);
    // A window rectangle begins at 0, 0, so its right edge is the width.
    return r.xRight;
}

LONG client_height(void)
{
    RECTL r;
    WinQueryWindowRect(hwnd_client, &r);
    return r.yTop;
}

LONG frame_width(void)
{
    SWP swp;
    WinQueryWindowPos(hwnd_frame, &swp);
    return swp.cx;
}

bool on_a_slice(LONG x, LONG y)
{
    HPS ps = WinGetPS(hwnd_client);
    // A negative index means that no slice lies there. The result is kept in a variable because
    // the presentation space has to be released before returning.
    bool hit = hit_slice(ps, x, y) >= 0;
    WinReleasePS(ps);
    return hit;
}

// Turns a description into letters, digits and underscores. Other characters in a row become one
// underscore and leading ones vanish, so " a - b!" gives "a_b_". Two texts that differ only in
// such characters give the same name.
std::string case_name(const char* what)
{
    std::string name;
    for (const char* p = what; *p; ++p) {
        bool alnum =
            (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
        if (alnum)
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

std::vector<std::string> chart_items()
{
    std::vector<std::string> out;
    std::vector<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(qApp)};
    for (size_t at = 0; at < todo.size(); at++) {
        QAccessibleInterface* i = todo[at];
        if (i->role() == QAccessible::List && i->object()) {
            for (int k = 0; k < i->childCount(); k++)
                out.push_back(i->child(k)->text(QAccessible::Name).toStdString());
            // The first list found decides, and the search ends there. Without any list the result
            // is empty.
            return out;
        }
        for (int k = 0; k < i->childCount(); k++)
            todo.push_back(i->child(k));
    }
    return out;
}
