// The drawing threads: torte redraws the chart, pfad_gefunden paints the progress bar.
//
// torte: woken by sem_torte (posted by messen after a scan and by the window thread on paint
// requests, navigation and new settings). Reads Pfad_Anzeige (copied under path_lock),
// Col_Background and the tree through liefere_Ausgabedaten; writes the title figures and the
// slice regions. Posts WM_USER to the client after each drawing. When every post since its
// last wake asked for the marks alone (request_marks), it repaints just them (redraw_marks)
// and posts nothing. Stops when DosKillThread asks it to.
//
// pfad_gefunden: woken by sem_pfad_gefunden (posted by the scanner when the percentage
// changes and by messen when a scan ends). Reads progress_percent, Bar_Height and Bar_Index1;
// paints the bar along the bottom of the client; posts sem_torte when a scan under way has
// published new figures and the chart shows none final. Holds its presentation space for life.
// Stops like torte.
#include <cstdio>
#include <string>

#include "chart/chart.h"
#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/win.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "shell/trace.h"

// The source lines that the trace lines of the drawing threads carry.
enum {
    LINE_WAIT_ERROR = 112,
    LINE_RESET_ERROR = 119,
    LINE_TORTE_NO_HPS = 128,
    LINE_PFAD_NO_HPS = 687,
};

// A failed wait or reset is traced and waited out, and the chart is drawn all the same.
static void trace_sem_error(int line, const char* what, APIRET rc)
{
    if (DosQueryThreadStop()) return;
    snprintf(trace_text, sizeof trace_text, "### sem_torte  %s:%ld\n", what, static_cast<long>(rc));
    trace("torte", "zeichnen", line, trace_text);
    DosSleep(100);
}

void torte(void* arg)
{
    ThreadArgs* args = static_cast<ThreadArgs*>(arg);
    for (;;) {
        APIRET rc = DosWaitEventSem(sem_torte, SEM_INDEFINITE_WAIT);
        if (rc != NO_ERROR) trace_sem_error(LINE_WAIT_ERROR, "WaitSemError", rc);
        // The reset and the count of the marks' posts under one lock, as request_marks counts
        // and posts: a post of the marks between them would otherwise go uncounted and draw
        // the whole chart.
        ULONG posts = 0;
        bool marks_only;
        {
            std::lock_guard<std::mutex> hold(path_lock);
            rc = DosResetEventSem(sem_torte, &posts);
            marks_only = posts > 0 && posts <= chart_marks.marks_posts;
            chart_marks.marks_posts = 0;
        }
        if (rc != NO_ERROR) trace_sem_error(LINE_RESET_ERROR, "ResetSemError", rc);
        if (DosQueryThreadStop()) return;
        std::string path = copy_path(*args->display_path);
        HWND client = args->hwnd_client;
        HPS ps = WinGetPS(client);
        if (!ps) {
            snprintf(trace_text, sizeof trace_text,
                     "### thread_torte  Error hps==0  Src=zeichnen\n");
            trace("torte", "zeichnen", LINE_TORTE_NO_HPS, trace_text);
            DosExit(EXIT_PROCESS, 1);
            return;
        }
        LONG background = static_cast<LONG>(WindowSettings.Col_Background.load());
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL rect{};
        WinQueryWindowRect(client, &rect);
        if (marks_only && redraw_marks(ps, path.c_str(), rect.xRight, rect.yTop)) {
            WinReleasePS(ps);
            continue;
        }
        WinFillRect(ps, &rect, background);
        GpiSetBackColor(ps, background);
        draw_chart(ps, path.c_str(), rect.xRight, rect.yTop);
        WinPostMsg(client, WM_USER, MPVOID, MPVOID);
        WinReleasePS(ps);
    }
}

RECTL progress_bar_rect(LONG right, USHORT percent, LONG bar_height)
{
    RECTL bar{0, 0, 0, bar_height};
    bar.xRight = static_cast<LONG>(static_cast<int64_t>(percent) * right / 100);
    return bar;
}

// The reset comes right after the wait, like torte's: a change of progress during a painting
// then paints once more instead of being lost until the next change.
void pfad_gefunden(void* arg)
{
    ThreadArgs* args = static_cast<ThreadArgs*>(arg);
    HWND client = args->hwnd_client;
    HPS ps = WinGetPS(client);
    if (!ps) {
        snprintf(trace_text, sizeof trace_text, "--- kein HPS-Handle\n");
        trace("pfad_gefunden", "zeichnen", LINE_PFAD_NO_HPS, trace_text);
        ULONG posts = 0;
        DosResetEventSem(sem_pfad_gefunden, &posts);
        return;
    }
    // None drawn yet: a copy the scan published before this thread ran is drawn at the first
    // wake, which its post brings.
    uint32_t copy_drawn = 0;
    for (;;) {
        DosWaitEventSem(sem_pfad_gefunden, SEM_INDEFINITE_WAIT);
        ULONG posts = 0;
        DosResetEventSem(sem_pfad_gefunden, &posts);
        if (DosQueryThreadStop()) break;

        USHORT percent = progress_percent.load();
        LONG height = WindowSettings.Bar_Height.load();
        LONG colour = WindowSettings.Bar_Index1.load();
        RECTL rect{};
        WinQueryWindowRect(client, &rect);
        RECTL bar = progress_bar_rect(rect.xRight, percent, height);
        WinFillRect(ps, &bar, colour);
        // New figures of a scan under way for a chart that has none final.
        uint32_t copy = provisional_generation();
        if (copy != copy_drawn && chart_source != CHART_FINAL) DosPostEventSem(sem_torte);
        copy_drawn = copy;
    }
    WinReleasePS(ps);
}
