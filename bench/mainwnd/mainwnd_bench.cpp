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

// Entries in folders of 1,000, as a scanned picture collection looks.
std::string EntryPath(int i)
{
    return Home().dir + "/pictures/album" + std::to_string(i / 1000) + "/IMG_" +
           std::to_string(100000 + i) + ".jpg";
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

// A list file of 100,000 entries whose files exist (hard links to one
// picture per folder), so the reader's test for missing files runs as it
// would.
const std::string& ListFile()
{
    static const std::string path = [] {
        CWallpaperList list;
        std::string picture;
        for (int i = 0; i < kEntries; ++i) {
            const std::string p = EntryPath(i);
            if (i % 1000 == 0) {
                std::filesystem::create_directories(std::filesystem::path(p).parent_path());
                picture = p + ".source";
                std::FILE* f = std::fopen(picture.c_str(), "wb");
                std::fputs("\xff\xd8\xff", f);
                std::fclose(f);
            }
            std::filesystem::create_hard_link(picture, p);
            list.Add(CWallpaperEntry(p, 1920, 1080, 400000, 24, 2, 0, 1, 2, 0));
        }
        list.m_FileName = Home().dir + "/big.wpr";
        WriteListFile(list);
        return list.m_FileName;
    }();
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
