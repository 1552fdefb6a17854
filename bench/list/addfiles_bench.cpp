// Adding 5,000 picture files to a list of 100,000 entries, as a drop or the
// merge of a disk scan does: every file is probed and tested against the
// list for a duplicate. The goal is half a second at most.
#include "list/listedit.h"

#include "common/bmpheader.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100000;
constexpr int kAdded = 5000;

struct AddFixture {
    AddFixture()
    {
        char tmpl[] = "/tmp/tavrel32-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        const std::string header = BenchBmpHeader();
        for (int i = 0; i < kAdded; ++i) {
            paths.push_back(dir + "/new picture " + std::to_string(i) + ".bmp");
            std::ofstream(paths.back(), std::ios::binary) << header;
        }
        // Entries in the same folder, so the paths share their long prefix.
        for (int i = 0; i < kEntries; ++i)
            list.Add(CWallpaperEntry(dir + "/picture " + std::to_string(i) + ".bmp", 4, 2, 78, 24,
                                     2, 0, 1, 1, 0));
    }
    ~AddFixture() { std::filesystem::remove_all(dir); }

    std::string dir;
    std::vector<std::string> paths;
    CWallpaperList list;
};

AddFixture& Fixture()
{
    static AddFixture f;
    return f;
}

void BM_Add5000To100000(benchmark::State& state)
{
    AddFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        CWallpaperList list = f.list;
        state.ResumeTiming();
        RejectedFiles rejected;
        for (const std::string& p : f.paths)
            AddEntryFromPath(list, p, rejected);
        if (list.GetCount() != kEntries + kAdded)
            state.SkipWithError("files were not added");
    }
    state.SetItemsProcessed(state.iterations() * kAdded);
}
BENCHMARK(BM_Add5000To100000)->Unit(benchmark::kMillisecond);

// The same files once more: every one is a duplicate.
void BM_Add5000Duplicates(benchmark::State& state)
{
    AddFixture& f = Fixture();
    CWallpaperList list = f.list;
    RejectedFiles rejected;
    for (const std::string& p : f.paths)
        AddEntryFromPath(list, p, rejected);
    for (auto _ : state) {
        for (const std::string& p : f.paths)
            AddEntryFromPath(list, p, rejected);
    }
    state.SetItemsProcessed(state.iterations() * kAdded);
}
BENCHMARK(BM_Add5000Duplicates)->Unit(benchmark::kMillisecond);

} // namespace
