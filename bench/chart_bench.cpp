// Drawing, clicking and reporting a directory of 100000 subdirectories.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "chart/zeichnen.h"
#include "platform/gpi.h"
#include "platform/gpi/gpi_surface.h"
#include "platform/win.h"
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

BENCHMARK_MAIN();
