// Reading and writing a list of 100,000 entries, with and without looking
// for each entry's file.
#include "list/listfile.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The floor the reader is measured against: the same file parsed by plain C
// (one read, strtol for the numbers, a malloc'd copy of each path), without
// the existence test.
struct PlainEntry {
    long values[9];
    char* path;
};

void BM_PlainCParse(benchmark::State& state)
{
    ListFixture& f = Fixture();
    for (auto _ : state) {
        FILE* file = std::fopen(f.list.m_FileName.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        char* text = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
        const size_t got = std::fread(text, 1, static_cast<size_t>(size), file);
        std::fclose(file);
        text[got] = '\0';
        std::vector<PlainEntry> entries;
        char* p = std::strchr(text, '\n') + 1; // the version line
        while (*p) {
            char* nl = std::strchr(p, '\n');
            PlainEntry e;
            for (long& v : e.values)
                v = std::strtol(p, &p, 10);
            ++p;
            const size_t len = static_cast<size_t>(nl - p - 1); // without CR
            e.path = static_cast<char*>(std::malloc(len + 1));
            std::memcpy(e.path, p, len);
            e.path[len] = '\0';
            entries.push_back(e);
            p = nl + 1;
        }
        if (entries.size() != kEntries)
            state.SkipWithError("entries lost");
        for (PlainEntry& e : entries)
            std::free(e.path);
        std::free(text);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_PlainCParse)->Unit(benchmark::kMillisecond);

} // namespace
