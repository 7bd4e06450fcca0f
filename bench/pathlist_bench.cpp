// The path list dialog opened on a directory of 100000 and of 1000000 subdirectories:
// extraction, sort, every line put into the list control and the list widget showing them, on
// the window system's offscreen platform.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win.h"
#include "resources/karu3_dialog.h"
#include "resources/resources.h"
#include "settings/listbox.h"
#include "shell/globals.h"
#include "tests/unit/chart/tree_fixture.h"

// Subdirectories whose sizes repeat in long runs, so the sort meets many equal keys too.
static void publish_subdirectories(int count)
{
    std::vector<FixtureDir> children;
    children.reserve(count);
    for (int i = 0; i < count; i++) {
        uint64_t alloc = 512ull * (1 + (i * 2654435761ull) % 977);
        children.push_back(fixture_leaf("sub" + std::to_string(i), alloc, alloc / 2, 1));
    }
    publish_fixture(fixture_dir("T:", 4096, 100, 1, std::move(children)));
}

static void BM_PathList(benchmark::State& state)
{
    static HAB hab = 0;
    if (!hab) {
        hab = WinInitialize(0);
        if (!hab || !WinCreateMsgQueue(hab, 0) || !register_resources()) {
            state.SkipWithError("no window system");
            return;
        }
    }
    publish_subdirectories(static_cast<int>(state.range(0)));
    set_path(Pfad_Anzeige, "T:");
    for (auto _ : state) {
        // WM_INITDLG fills the list before the dialog is handed back.
        HWND dlg =
            WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, PeltoDlgProc, NULLHANDLE, DLG_PATHLIST, nullptr);
        if (!dlg) {
            state.SkipWithError("dialog not loaded");
            break;
        }
        // The widget takes the items when the loop runs.
        QCoreApplication::processEvents();
        LONG lines = (LONG)LONGFROMMR(
            WinSendDlgItemMsg(dlg, ID_PATHLIST_LIST, LM_QUERYITEMCOUNT, MPVOID, MPVOID));
        if (lines != state.range(0) + 1) state.SkipWithError("lines missing");
        state.PauseTiming();
        WinDestroyWindow(dlg);
        state.ResumeTiming();
    }
    clear_fixture();
}
BENCHMARK(BM_PathList)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
