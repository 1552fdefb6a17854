// Reading and writing a list of 100,000 entries, with and without looking
// for each entry's file.
#include "list/listfile.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kEntries = 100000;
constexpr int kFiles = 1000;

// A folder of kFiles small files and a list of kEntries entries naming them
// in turn, made once for all runs.
struct ListFixture {
    ListFixture()
    {
        char tmpl[] = "/tmp/tavrel32-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(dir + "/picture " + std::to_string(i) + ".jpg") << "x";
        for (int i = 0; i < kEntries; ++i)
            list.Add(CWallpaperEntry(dir + "/picture " + std::to_string(i % kFiles) + ".jpg", 1920,
                                     1080, 6220800, 24, 2, 0x00804020u, i % 2, 2, i % 3 == 0));
        list.m_FileName = dir + "/big.wpr";
        WriteListFile(list);
    }
    ~ListFixture() { std::filesystem::remove_all(dir); }

    std::string dir;
    CWallpaperList list;
};

ListFixture& Fixture()
{
    static ListFixture f;
    return f;
}

void BM_WriteList(benchmark::State& state)
{
    ListFixture& f = Fixture();
    for (auto _ : state) {
        if (!WriteListFile(f.list))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_WriteList)->Unit(benchmark::kMillisecond);

void BM_ReadList(benchmark::State& state)
{
    ListFixture& f = Fixture();
    const bool dontTest = state.range(0) != 0;
    for (auto _ : state) {
        CWallpaperList list;
        ReadListFile(list, f.list.m_FileName, dontTest);
        if (list.GetCount() != kEntries)
            state.SkipWithError("entries lost");
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReadList)->ArgName("dontTest")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
