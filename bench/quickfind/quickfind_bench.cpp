// The quick find on a list of 100,000 entries: a character typed in the
// list, from the key to the pop-up showing its count and the found row
// selected, and the search alone as each further keystroke runs it.

#include "app/commandline.h"
#include "list/wallpaperlist.h"
#include "listui/quickfinddlg.h"
#include "listui/quickfindindex.h"
#include "listui/wallpaperlistbox.h"
#include "mainwnd/wallpaperdlg.h"
#include "platform/registry.h"

#include <benchmark/benchmark.h>

#include "common/benchhome.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kEntries = 100000;

// A scanned collection: folders of 1,000 pictures, a few names with
// accented letters.
void FillList(CWallpaperList& list)
{
    for (int i = 0; i < kEntries; ++i) {
        CWallpaperEntry e;
        e.m_Path = "/home/user/Pictures/album" + std::to_string(i / 1000) +
                   (i % 10 == 0 ? "/\xc3\x89t\xc3\xa9_" : "/IMG_") + std::to_string(100000 + i) +
                   ".jpg";
        list.Add(std::move(e));
    }
}

// arg 0: the first match is row 0 ("p"); arg 1: a text only the last
// rows contain ("99999"), so the whole list is searched and the list scrolls.
void BM_TypedCharacterOpensQuickFind(benchmark::State& state)
{
    CWallpaperDlg dlg{CommandLine{}};
    dlg.OnInitDialog();
    dlg.show();
    QTest::qWaitForWindowExposed(&dlg);
    FillList(dlg.List());
    dlg.FillListBox();
    const QString typed = state.range(0) ? QStringLiteral("9") : QStringLiteral("p");
    QString count;
    for (auto _ : state) {
        QTimer::singleShot(0, [&] {
            if (auto* popup = qobject_cast<CQuickFindDlg*>(QApplication::activePopupWidget())) {
                count = popup->m_CountLabel->text();
                popup->accept();
            }
        });
        dlg.OnQuickFind(typed);
        QApplication::processEvents();
    }
    state.SetLabel(count.toStdString());
}
BENCHMARK(BM_TypedCharacterOpensQuickFind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One keystroke inside the open pop-up: the search of every folded path.
void BM_QuickFindSearch(benchmark::State& state)
{
    CWallpaperList list;
    FillList(list);
    CQuickFindIndex index;
    index.Build(list);
    const std::string text = FoldForFind(state.range(0) ? "\xc3\xa9t\xc3\xa9_19" : "img_1999");
    int first = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(index.Count(text, &first));
}
BENCHMARK(BM_QuickFindSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QuickFindFoldPaths(benchmark::State& state)
{
    CWallpaperList list;
    FillList(list);
    CQuickFindIndex index;
    for (auto _ : state)
        index.Build(list);
}
BENCHMARK(BM_QuickFindFoldPaths)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static BenchHome home;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
