// The main window with a list of 100,000 entries: rebuilding the rows, and
// the start-up from the list file to a shown window.

#include "app/appsettings.h"
#include "app/commandline.h"
#include "list/listfile.h"
#include "listui/wallpaperlistbox.h"
#include "mainwnd/wallpaperdlg.h"
#include "platform/registry.h"

#include <benchmark/benchmark.h>

#include "common/benchhome.h"
#include "common/biglist.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kEntries = 100000;

BenchHome& Home()
{
    static BenchHome home;
    return home;
}

std::string EntryPath(int i)
{
    return BigListEntryPath(Home().dir, i);
}

void BM_FillListBox(benchmark::State& state)
{
    CWallpaperDlg dlg{CommandLine{}};
    dlg.OnInitDialog();
    dlg.show();
    QTest::qWaitForWindowExposed(&dlg);
    CWallpaperList& list = dlg.List();
    for (int i = 0; i < kEntries; ++i) {
        CWallpaperEntry e;
        e.m_Path = EntryPath(i);
        list.Add(std::move(e));
    }
    dlg.FillListBox();
    const std::vector<int> selected =
        state.range(0) ? std::vector<int>{5, 6, 7, 50000} : std::vector<int>{};
    for (auto _ : state) {
        dlg.m_ListBox->SelectRows(selected);
        dlg.FillListBox();
        // The repaint that follows belongs to the refill.
        QApplication::processEvents();
    }
    state.counters["rows"] = dlg.m_ListBox->Model()->rowCount();
}
BENCHMARK(BM_FillListBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const std::string& ListFile()
{
    static const std::string path = MakeBigList(Home().dir, kEntries);
    return path;
}

void BM_StartToShownWindow(benchmark::State& state)
{
    CommandLine cl;
    cl.listPath = ListFile();
    for (auto _ : state) {
        auto dlg = std::make_unique<CWallpaperDlg>(cl);
        dlg->OnInitDialog();
        dlg->show();
        QTest::qWaitForWindowExposed(dlg.get());
        QApplication::processEvents();
        benchmark::DoNotOptimize(dlg->List().GetCount());
        state.PauseTiming();
        dlg.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToShownWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Home();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
