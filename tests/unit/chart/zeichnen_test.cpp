// The drawing threads on a real window: the progress bar and the chart, read back as shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "chart/slices.h"
#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/win.h"
#include "shell/globals.h"
#include "shell/trace.h"
#include "tests/support/env.h"
#include "tests/support/gui.h"
#include "tests/support/files.h"
#include "tests/unit/chart/tree_fixture.h"

// Runs pfad_gefunden and torte, first called directly with a window handle that does not exist, to
// check what they trace, then as threads that paint a real window. A window test fills shared
// globals such as WindowSettings, progress_percent and Pfad_Anzeige, posts the semaphore its
// thread waits on, and processes events until a pixel or a recorded WM_USER shows the result. The
// globals have to be set before the post, because the post sets off the drawing.
static const ULONG kBackground = 0x808080;

// Processes the window system's events until `done` holds or two seconds have passed.
static bool wait_until(const std::function<bool()>& done)
{
    // The condition is tested before the deadline, so one that already holds returns true without
    // processing any event.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        win_test_process_for(10);
    }
    return true;
}

// ---- Failures, traced to the log file; run before any window exists ----------------------

static std::string start_trace_log()
{
    trace_on = 1;
    pipe_active = 0;
    log_path = karu3_test_home() + "/trace.log";
    // The tests compare the whole file or the offset of its first line, so text left by an earlier
    // test has to go.
    std::remove(log_path.c_str());
    return log_path;
}

TEST(DrawingThreadFailure, WithoutPresentationSpaceTheBarThreadTracesResetsAndEnds)
{
    std::string log = start_trace_log();
    ASSERT_EQ(DosCreateEventSem(nullptr, &sem_pfad_gefunden, 0, FALSE), NO_ERROR);
    // The semaphore is created unposted and pfad_gefunden runs on the test's own thread, so
    // without this post its wait would block the test.
    DosPostEventSem(sem_pfad_gefunden);
    ThreadArgs args{};
    args.hwnd_client = 0x7777;  // no such window
    pfad_gefunden(&args);       // returns instead of waiting for ever
    EXPECT_EQ(read_file(log), "pfad_gefunden  |zeichnen    |0687| --- kein HPS-Handle\n");
    ULONG posts = 0;
    // ERROR_ALREADY_RESET means the post count was already zero: pfad_gefunden took the post
    // before it ended.
    EXPECT_EQ(DosResetEventSem(sem_pfad_gefunden, &posts),
              static_cast<APIRET>(ERROR_ALREADY_RESET));
    trace_on = 0;
}

TEST(DrawingThreadFailure, TorteTracesSemaphoreErrorsDrawsAnywayAndEndsWithoutPresentationSpace)
{
    std::string log = start_trace_log();
    // torte ends the whole process when it gets no presentation space, so it runs in a child. The
    // bad sem_torte stays in the child's copy of memory, while the log file is shared.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sem_torte = 0xBAD;  // every wait and reset fails
        ThreadArgs args{};
        args.hwnd_client = 0x7777;
        args.display_path = &Pfad_Anzeige;
        torte(&args);
        // Reached only if torte returns; 99 keeps that apart from the expected exit code 1.
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string text = read_file(log);
    size_t wait = text.find("torte          |zeichnen    |0112| ### sem_torte  WaitSemError:");
    size_t reset = text.find("torte          |zeichnen    |0119| ### sem_torte  ResetSemError:");
    size_t hps = text.find(
        "torte          |zeichnen    |0128| ### thread_torte  Error hps==0  Src=zeichnen\n");
    EXPECT_EQ(wait, 0u) << text;
    EXPECT_NE(reset, std::string::npos) << text;
    // find returns npos, the largest size_t, for missing text, so the order check on hps alone
    // would pass without this line in the log.
    EXPECT_NE(hps, std::string::npos) << text;
    EXPECT_LT(wait, reset);
    EXPECT_LT(reset, hps);
    trace_on = 0;
}

class DrawingThread : public ::testing::Test {
  protected:
    void SetUp() override
    {
        HAB hab = gui_start();
        ASSERT_NE(hab, 0u);
        WinRegisterClass(hab, "ChartClient", gui_recording_proc, 0, 0);
        ULONG fcf = 0;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "ChartClient", "", 0, 0, 0, &client);
        ASSERT_NE(frame, 0u);
        // A client whose right edge is 301.
        WinSetWindowPos(frame, HWND_TOP, 20, 20, 301, 240, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        win_test_process();
        RECTL r;
        WinQueryWindowRect(client, &r);
        // The frame may use up part of its outer size, so this adds what the client came up short.
        // With a client 295 wide at first, the frame becomes 301 + 6 = 307.
        WinSetWindowPos(frame, 0, 0, 0, 301 + (301 - r.xRight), 240 + (240 - r.yTop), SWP_SIZE);
        win_test_process();
        WinQueryWindowRect(client, &r);
        ASSERT_EQ(r.xRight, 301);
        ASSERT_EQ(r.yTop, 240);
        fill(0xFFFFFF);

        thread_args.hwnd_client = client;
        thread_args.display_path = &Pfad_Anzeige;
        ASSERT_EQ(DosCreateEventSem(nullptr, &sem_torte, 0, FALSE), NO_ERROR);
        ASSERT_EQ(DosCreateEventSem(nullptr, &sem_pfad_gefunden, 0, FALSE), NO_ERROR);
        WindowSettings.Col_Background = kBackground;
        WindowSettings.Prozent = 1;
        // Index 0 gets a colour of its own, so a test can find the first slice by its pixels.
        for (int i = 0; i < 64; i++)
            slice_colors[i] = i == 0 ? 0x0000FF : 0x00AA00;
        strcpy(str_no_data, "Daten fehlen (noch)");
    }
    void TearDown() override
    {
        // A tid of -1 marks a thread the test never started. The threads are killed before the
        // fixture they draw from is withdrawn.
        for (int tid : {tid_bar, tid_chart})
            if (tid > 0) DosKillThread(static_cast<TID>(tid));
        win_test_process_for(50);
        clear_fixture();
    }
    void fill(ULONG rgb)
    {
        HPS ps = WinGetPS(client);
        // In RGB mode WinFillRect takes 0xRRGGBB; otherwise the value would count as a colour
        // index.
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        RECTL r;
        WinQueryWindowRect(client, &r);
        WinFillRect(ps, &r, static_cast<LONG>(rgb));
        WinReleasePS(ps);
        win_test_process();
    }
    ULONG pixel(LONG x, LONG y) { return static_cast<ULONG>(gui_pixel(client, x, y)); }

    HWND frame = 0;
    HWND client = 0;
    int tid_bar = -1;
    int tid_chart = -1;
};

TEST_F(DrawingThread, TheBarGrowsToItsShareOfTheWidthAlongTheBottom)
{
    WindowSettings.Bar_Index1 = CLR_RED;
    WindowSettings.Bar_Height = 8;
    progress_percent = 50;
    tid_bar = _beginthread(pfad_gefunden, nullptr, 0, &thread_args);
    ASSERT_GT(tid_bar, 0);
    DosPostEventSem(sem_pfad_gefunden);
    ASSERT_TRUE(wait_until([&] { return pixel(0, 0) == 0xFF0000; }));
    // 301 * 50 / 100 is 150 in integers, and the right and top edges are exclusive: columns 0 to
    // 149 and rows 0 to 7 are painted.
    EXPECT_EQ(pixel(149, 0), 0xFF0000u);
    EXPECT_EQ(pixel(150, 0), 0xFFFFFFu) << "50 % of a right edge of 301 ends at 150";
    EXPECT_EQ(pixel(149, 7), 0xFF0000u);
    EXPECT_EQ(pixel(0, 8), 0xFFFFFFu);

    // A bar of height 0 paints nothing; a later one shows the thread went on.
    fill(0xFFFFFF);
    WindowSettings.Bar_Height = 0;
    progress_percent = 100;
    DosPostEventSem(sem_pfad_gefunden);
    // No pixel changes when nothing is painted, so only a fixed wait gives a wrong bar time to
    // appear.
    win_test_process_for(300);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(300, 0), 0xFFFFFFu);
    WindowSettings.Bar_Height = 3;
    DosPostEventSem(sem_pfad_gefunden);
    ASSERT_TRUE(wait_until([&] { return pixel(300, 2) == 0xFF0000; }));
    EXPECT_EQ(pixel(300, 3), 0xFFFFFFu);
}

TEST(ProgressBarRect, ShareOfTheRightEdgeInIntegers)
{
    // 1999 * 33 / 100 is cut to 659, not rounded to 660; 32767 * 100 is 3276700, more than a
    // 16-bit product could hold.
    struct Case {
        LONG right;
        USHORT percent;
        LONG height;
        LONG x;
    } cases[] = {{301, 50, 8, 150},
                 {301, 100, 8, 301},
                 {301, 0, 8, 0},
                 {1999, 33, 0, 659},
                 {32767, 100, 4, 32767}};
    for (const Case& c : cases) {
        RECTL r = progress_bar_rect(c.right, c.percent, c.height);
        EXPECT_EQ(r.xLeft, 0);
        EXPECT_EQ(r.yBottom, 0);
        EXPECT_EQ(r.xRight, c.x) << c.right << " " << c.percent;
        EXPECT_EQ(r.yTop, c.height);
    }
}

TEST_F(DrawingThread, RequestsBeforeTheResetMakeOneDrawingThatEndsWithWmUser)
{
    // Allocated sizes add up to 4096 + 900000 + 100000 = 1004096 and files to 1 + 5 + 2 = 8, the
    // totals expected below.
    publish_fixture(fixture_dir(
        "T:", 4096, 4000, 1,
        {fixture_leaf("big", 900000, 700000, 5), fixture_leaf("small", 100000, 90000, 2)}));
    set_path(Pfad_Anzeige, "T:");
    title_bytes = 0;
    gui_watch({WM_USER});
    // Posts on an event semaphore only raise its count, so one wait and one reset take all three.
    for (int i = 0; i < 3; i++)
        DosPostEventSem(sem_torte);
    tid_chart = _beginthread(torte, nullptr, 0, &thread_args);
    ASSERT_GT(tid_chart, 0);
    ASSERT_TRUE(wait_until([] { return !gui_recorded(WM_USER).empty(); }));
    win_test_process_for(300);
    EXPECT_TRUE(gui_sequence_is(client, {{WM_USER, posted}}));
    EXPECT_EQ(title_bytes.load(), 1004096u) << "set before WM_USER was posted";
    EXPECT_EQ(title_files.load(), 8u);

    // The window was cleared to the background and the biggest slice starts at three o'clock.
    EXPECT_EQ(pixel(2, 238), kBackground);
    HPS ps = WinGetPS(client);
    std::string path;
    LONG hit = -1;
    // Row 121 lies just above the middle of a client 240 high. The search goes on until a pixel in
    // the first slice's colour also hits a region.
    for (LONG x = 0; x < 300 && hit < 0; x += 2)
        if (pixel(x, 121) == 0x0000FF) hit = hit_slice_path(ps, x, 121, &path);
    WinReleasePS(ps);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(path, "T:\\big");

    // A request while the thread waits draws once more; a path without figures shows the text.
    gui_watch({WM_USER});
    set_path(Pfad_Anzeige, "T:\\gone");
    DosPostEventSem(sem_torte);
    ASSERT_TRUE(wait_until([] { return !gui_recorded(WM_USER).empty(); }));
    LONG dark = 0;
    // Counts text pixels in rows 222 to 231; a minimum instead of an exact number keeps the check
    // independent of glyph shapes.
    for (LONG y = 240 - 18; y < 240 - 18 + 10; y++)
        for (LONG x = 10; x < 150; x++)
            dark += pixel(x, y) == 0x000002;
    EXPECT_GT(dark, 5);
    EXPECT_EQ(title_bytes.load(), 1004096u);
}

TEST_F(DrawingThread, ASliceWithoutRegionIsTracedAndKeepsItsPlaceInTheList)
{
    std::string log = start_trace_log();
    HRGN region = 1;
    SliceSpec shape{0xBAD, 100, 100, 50, 0x0000FF, PATSYM_SOLID, 0, 90};
    pslice(&region, shape);
    EXPECT_EQ(region, 0u);
    char want[80];
    snprintf(want, sizeof want, "pslice         |zeichnen    |0771| GpiPathToRegion Error=%X",
             static_cast<unsigned>(PMERR_INV_HPS));
    EXPECT_EQ(read_file(log), want);
    trace_on = 0;

    // Every slice of a drawing on a bad surface: the list keeps a place for each, none can
    // be hit.
    std::vector<DirEntry> entries(3);
    entries[0].tree_alloc = 3000;
    entries[0].own_alloc = 1000;
    entries[1].tree_alloc = entries[2].tree_alloc = 1000;
    draw_slices(3, entries.data(), shape);
    EXPECT_EQ(slice_region_count, 6);
    HPS ps = WinGetPS(client);
    // This surface is valid, so -1 comes from the missing regions and not from a bad handle.
    EXPECT_EQ(hit_slice(ps, 120, 110), -1);
    WinReleasePS(ps);
}
