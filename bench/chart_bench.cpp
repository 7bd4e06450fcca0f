// Drawing, marking, clicking and reporting a directory of 100000 subdirectories.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>

#include "chart/entries.h"
#include "chart/shown.h"
#include "chart/chart.h"
#include "chart/slices.h"
#include "chart/zeichnen.h"
#include "platform/dos.h"
#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"
#include "platform/win.h"
#include "scan/scan.h"
#include "shell/globals.h"
#include "tests/unit/chart/tree_fixture.h"
#include "window/report.h"

// Subdirectories of varied sizes and name lengths, so the sort, the widths and the slices all
// have work to do.
static void publish_wide_directory(int subdirs)
{
    std::vector<FixtureDir> children;
    children.reserve(subdirs);
    for (int i = 0; i < subdirs; i++) {
        uint64_t alloc = 4096ull * (1 + (i * 7919ull) % 5000);
        std::string name = "dir_" + std::to_string(i) + std::string(i % 23, 'x');
        children.push_back(fixture_leaf(name, alloc, alloc - 1000, 1 + i % 50));
    }
    publish_fixture(fixture_dir("T:", 1 << 20, 1 << 19, 12, std::move(children)));
}

static void setup(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "chart_bench";
    static char* argv[] = {name, nullptr};
    if (!qGuiApp) new QGuiApplication(argc, argv);
    for (int i = 0; i < 64; i++)
        slice_colors[i] = 0x102030u * (i + 1) & 0xFFFFFF;
    WindowSettings.Col_Background = 0x808080;
    WindowSettings.Prozent = 1;
    Max_Path_Len = 0;
    publish_wide_directory(static_cast<int>(state.range(0)));
}

// The chart drawn once on a surface of 1000 x 700, as the marks' benchmarks start.
static HPS drawn_chart(benchmark::State& state)
{
    setup(state);
    HPS ps = gpi_create_memory_ps(1000, 700);
    gpi_surface_set_font(*gpi_ps_surface(ps), "10.Helv");
    draw_chart(ps, "T:", 1000, 700);
    return ps;
}

static void BM_DrawChart(benchmark::State& state)
{
    setup(state);
    HPS ps = gpi_create_memory_ps(1000, 700);
    gpi_surface_set_font(*gpi_ps_surface(ps), "10.Helv");
    for (auto _ : state)
        draw_chart(ps, "T:", 1000, 700);
    gpi_destroy_ps(ps);
    clear_fixture();
}
BENCHMARK(BM_DrawChart)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The first drawing of a directory's figures: two trees of the same figures take turns, so no
// drawing finds the order or anything else of the one before.
static void BM_DrawChartFirst(benchmark::State& state)
{
    setup(state);
    std::shared_ptr<const DirTree> trees[2] = {tree_root.load(), nullptr};
    publish_wide_directory(static_cast<int>(state.range(0)));
    trees[1] = tree_root.load();
    HPS ps = gpi_create_memory_ps(1000, 700);
    gpi_surface_set_font(*gpi_ps_surface(ps), "10.Helv");
    int turn = 0;
    for (auto _ : state) {
        tree_root.store(trees[turn++ % 2]);
        draw_chart(ps, "T:", 1000, 700);
    }
    gpi_destroy_ps(ps);
    clear_fixture();
}
BENCHMARK(BM_DrawChartFirst)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_HitSlice(benchmark::State& state)
{
    setup(state);
    HPS ps = gpi_create_memory_ps(1000, 700);
    draw_chart(ps, "T:", 1000, 700);
    std::string path;
    // A point on the biggest slice and one beside the pie.
    for (auto _ : state) {
        benchmark::DoNotOptimize(hit_slice_path(ps, 300, 360, &path));
        benchmark::DoNotOptimize(hit_slice_path(ps, 2, 2, &path));
    }
    gpi_destroy_ps(ps);
    clear_fixture();
}
BENCHMARK(BM_HitSlice)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A pointer move: the entry under the pointer found and its mark repainted, alternating
// between a slice and a legend line, as track_pointer and torte do it.
static void BM_HoverMark(benchmark::State& state)
{
    HPS ps = drawn_chart(state);
    ShownEntry line;
    if (!shown_entry(5, &line)) state.SkipWithError("no legend line 5");
    POINTL points[2] = {{300, 360},
                        {line.line.xLeft + 2, (line.line.yBottom + line.line.yTop) / 2}};
    int turn = 0;
    for (auto _ : state) {
        POINTL at = points[turn++ % 2];
        std::string path;
        if (hit_slice_path(ps, at.x, at.y, &path) < 0) {
            ShownEntry e;
            if (shown_entry(legend_hit(at.x, at.y), &e)) path = e.path;
        }
        {
            std::lock_guard<std::mutex> hold(path_lock);
            chart_marks.hover = path;
        }
        if (!redraw_marks(ps, "T:", 1000, 700)) state.SkipWithError("whole chart drawn");
    }
    gpi_destroy_ps(ps);
    clear_fixture();
}
BENCHMARK(BM_HoverMark)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The selection stepping down the legend and back, each step one repaint of its marks.
static void BM_SelectionMove(benchmark::State& state)
{
    HPS ps = drawn_chart(state);
    LONG count = shown_count();
    LONG k = 0, step = 1;
    for (auto _ : state) {
        if (k + step < 0 || k + step >= count) step = -step;
        k += step;
        ShownEntry e;
        shown_entry(k, &e);
        {
            std::lock_guard<std::mutex> hold(path_lock);
            chart_marks.selected = e.path;
        }
        if (!redraw_marks(ps, "T:", 1000, 700)) state.SkipWithError("whole chart drawn");
    }
    gpi_destroy_ps(ps);
    clear_fixture();
}
BENCHMARK(BM_SelectionMove)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole directory in legend order, as a drawing of figures not sorted before makes it:
// the keys of the entries past the pie's sorted ones sorted, and the array kept for the window
// thread with that order (freeing the one of the drawing before, as a drawing did anyway).
static void BM_WholeOrder(benchmark::State& state)
{
    setup(state);
    LONG n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DirEntry* entries = nullptr;
        liefere_Ausgabedaten("T:", &n, &entries);
        set_own_files_entry(entries);
        LONG placed = sorted_places(n, 64);
        sort_biggest_entries(n, entries, placed);
        RECTL lines[64] = {};
        state.ResumeTiming();
        std::vector<LONG> order(n);
        std::iota(order.begin(), order.begin() + placed, 0);
        entry_order(n - placed, entries + placed, order.data() + placed);
        for (LONG k = placed; k < n; k++)
            order[k] += placed;
        publish_shown("T:", 64, n, entries, std::move(order), lines, RECTL{}, 1, false);
    }
    forget_shown();
    clear_fixture();
}
BENCHMARK(BM_WholeOrder)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The selection stepping on past the legend through the folded entries and back, as
// move_selection and torte do it: the place found from the last one, the last line and the
// marks repainted.
static void BM_FoldedStep(benchmark::State& state)
{
    HPS ps = drawn_chart(state);
    LONG lines = shown_count(), total = shown_total();
    LONG k = lines - 1, step = 1;
    std::string selected;
    for (auto _ : state) {
        if (k + step < lines - 1 || k + step >= std::min<LONG>(total, lines + 500)) step = -step;
        LONG at = shown_index(selected, k);
        k = (at < 0 ? k : at) + step;
        ShownEntry e;
        shown_entry(k, &e);
        selected = e.path;
        {
            std::lock_guard<std::mutex> hold(path_lock);
            chart_marks.selected = e.path;
            chart_marks.selected_place = k;
        }
        if (!redraw_marks(ps, "T:", 1000, 700)) state.SkipWithError("whole chart drawn");
    }
    gpi_destroy_ps(ps);
    clear_fixture();
}
BENCHMARK(BM_FoldedStep)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_WriteReport(benchmark::State& state)
{
    setup(state);
    std::string target = std::filesystem::temp_directory_path() / "karu3_chart_bench.dat";
    snprintf(DruckerName, sizeof DruckerName, "%s", target.c_str());
    set_path(Pfad_Anzeige, "T:");
    for (auto _ : state) {
        if (write_report(HWND_DESKTOP) != 1) state.SkipWithError("report not written");
        state.PauseTiming();
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
    clear_fixture();
}
BENCHMARK(BM_WriteReport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A trash or delete of the biggest entry, from the removal's end to the chart drawn again: the
// tree loses the entry (take_out, as the window thread does it) and, with the second argument
// 1, the new figures are drawn for the first time (0: take_out alone). A scanned directory of
// that many subdirectories (built once under /tmp, every one with a file of its own size), as
// T:.
static void BM_RedrawAfterTakeOut(benchmark::State& state)
{
    static std::map<int, std::shared_ptr<const DirTree>> scans;
    const std::string biggest = "T:\\d4242";
    int subdirs = static_cast<int>(state.range(0));
    std::shared_ptr<const DirTree>& scanned = scans[subdirs];
    std::string dir = "/tmp/karu3-bench-takeout-" + std::to_string(subdirs);
    if (!scanned) {
        if (!std::filesystem::exists(dir + "/done")) {
            std::filesystem::remove_all(dir);
            for (int i = 0; i < subdirs; i++) {
                std::string sub = dir + "/d" + std::to_string(i);
                std::filesystem::create_directories(sub);
                if (FILE* f = std::fopen((sub + "/f").c_str(), "wb")) {
                    std::string bytes(1 + (i * 7919u) % 5000 + (i == 4242 ? 900000 : 0), 'x');
                    std::fwrite(bytes.data(), 1, bytes.size(), f);
                    std::fclose(f);
                }
            }
            std::fclose(std::fopen((dir + "/done").c_str(), "wb"));
        }
        setenv("KARU3_DRIVES", ("T=" + dir).c_str(), 1);
        ULONG disk = 0, drives = 0;
        DosQueryCurrentDisk(&disk, &drives);  // the drive table read again, with this T:
        setup(state);
        DirNode* root = Pfad_Lesen("T:");
        if (!root) {
            state.SkipWithError("no scan of T:");
            return;
        }
        scanned = std::make_shared<DirTree>(root);
    } else {
        setup(state);
    }
    HPS ps = gpi_create_memory_ps(1000, 700);
    gpi_surface_set_font(*gpi_ps_surface(ps), "10.Helv");
    for (auto _ : state) {
        state.PauseTiming();
        tree_root.store(scanned);
        draw_chart(ps, "T:", 1000, 700);  // what was on screen before the removal
        state.ResumeTiming();
        if (take_out(biggest) != NO_ERROR) state.SkipWithError("not taken out");
        if (state.range(1)) draw_chart(ps, "T:", 1000, 700);
    }
    gpi_destroy_ps(ps);
    tree_root.store(nullptr);
}
BENCHMARK(BM_RedrawAfterTakeOut)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

BENCHMARK_MAIN();
