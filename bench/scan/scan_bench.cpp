// The disk scan on a generated tree of 100,000 files in 5,000 folders, about
// 20,000 of them with image names, against find looking for the same names
// in the same run; and merging 20,000 found files into a list of 100,000.
// Prints each time and the ratios at the end.
#include "list/imagefixtures.h"
#include "scan/scanengine.h"
#include "scan/scanmerge.h"
#include "scan/scanprobe.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

extern char** environ;

namespace {

constexpr int kTop = 50, kSub = 100, kFilesPerFolder = 20;
const char kPatterns[] = "*.bmp;*.rle;*.jpg;*.jpeg;*.jpe;*.png;*.gif";

struct Tree {
    Tree()
    {
        char tmpl[] = "/tmp/tavrel32-scan-bench-XXXXXX";
        root = mkdtemp(tmpl);
        const std::string bmp = fixtures::BmpHeader(64, 48, 24, 54 + 64 * 48 * 3);
        const std::string jpg = fixtures::Jpeg(16, 16, false);
        const std::string gif = fixtures::Gif1x1();
        const std::string png = fixtures::PalettePng(16, 16, 8);
        // Four image names in every twenty: 20,000 in all, in every case.
        const std::pair<const char*, const std::string*> images[] = {
            {".bmp", &bmp}, {".JPG", &jpg}, {".jpeg", &jpg}, {".png", &png},
            {".gif", &gif}, {".Bmp", &bmp}, {".jpe", &jpg},  {".rle", &bmp}};
        const char* others[] = {".txt", ".doc", ".c", ".mp3", ".html", ".o", ".bmp.bak", ".tiff"};
        int n = 0;
        for (int t = 0; t < kTop; ++t) {
            const std::string top = root + "/top" + std::to_string(t);
            for (int s = 0; s < kSub; ++s) {
                const std::string dir = top + "/folder " + std::to_string(s);
                std::filesystem::create_directories(dir);
                for (int f = 0; f < kFilesPerFolder; ++f, ++n) {
                    const std::string base = dir + "/file" + std::to_string(f);
                    if (f % 5 == 0) {
                        const auto& [ext, bytes] = images[(n / 5) % 8];
                        std::ofstream(base + ext, std::ios::binary) << *bytes;
                        ++imageNames;
                    } else {
                        std::ofstream(base + others[n % 8]) << "some text";
                    }
                }
            }
        }
    }
    ~Tree() { std::filesystem::remove_all(root); }

    std::string root;
    int imageNames = 0;
};

Tree& TheTree()
{
    static Tree t;
    return t;
}

void BM_Walk(benchmark::State& state)
{
    Tree& t = TheTree();
    long found = 0;
    for (auto _ : state) {
        found = 0;
        ScanDirectory(
            t.root, kPatterns,
            [&](int kind, const std::string&, const ScanDirEntry&) { found += kind; },
            [] { return true; });
    }
    state.counters["matches"] = double(found);
}

// The walk as the dialog runs it: matching files probed on the threads the
// prober picks, the reports in order.
void BM_WalkAndProbe(benchmark::State& state)
{
    Tree& t = TheTree();
    ScanProber prober;
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        ScanAndProbe(
            t.root, kPatterns, [] { return true; },
            [&](std::vector<ScanReport>&& batch) {
                for (const ScanReport& r : batch)
                    kept += r.kind == kScanItemFile && r.entry.IsInfoKnown();
            },
            prober);
    }
    state.counters["images"] = double(kept);
}

void BM_Find(benchmark::State& state)
{
    Tree& t = TheTree();
    std::vector<std::string> args = {"find", t.root, "("};
    for (const char* ext : {"bmp", "rle", "jpg", "jpeg", "jpe", "png", "gif"}) {
        if (args.back() != "(")
            args.push_back("-o");
        args.push_back("-iname");
        args.push_back(std::string("*.") + ext);
    }
    args.push_back(")");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("find did not start");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_Merge(benchmark::State& state)
{
    CWallpaperList base, results;
    for (int i = 0; i < 100000; ++i)
        base.Add(CWallpaperEntry("/home/me/Pictures/list/picture " + std::to_string(i) + ".jpg",
                                 1920, 1080, 6220800, 24, 2, 0, 1, 2, 0));
    // Found files: one in ten is already in the list (as a scan that runs
    // again finds them), the rest new.
    for (int i = 0; i < 20000; ++i) {
        const std::string path =
            i % 10 == 0 ? "/home/me/Pictures/list/picture " + std::to_string(i * 5) + ".jpg"
                        : "/home/me/Pictures/found/photo " + std::to_string(i) + ".jpg";
        results.Add(CWallpaperEntry(path, 800, 600, 1440000, 24, 2, 0, 1, 2, 0));
    }
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CWallpaperList list = base;
        state.ResumeTiming();
        added = MergeScanResults(list, results);
    }
    state.counters["added"] = added;
}

BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WalkAndProbe)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The console report, and the ratios to find once everything ran.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                m_Ms[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double find = m_Ms["BM_Find"];
        std::printf("\ntree: %d files with image names of %d\n", TheTree().imageNames,
                    kTop * kSub * kFilesPerFolder);
        if (find > 0) {
            std::printf("walk with matching / find:   %.2f (goal <= 0.4)\n",
                        m_Ms["BM_Walk"] / find);
            std::printf("walk with probing  / find:   %.2f (goal <= 0.8)\n",
                        m_Ms["BM_WalkAndProbe"] / find);
        }
        std::printf("merge 20,000 into 100,000:   %.3f s (goal <= 0.3 s)\n",
                    m_Ms["BM_Merge"] / 1000);
    }

private:
    std::map<std::string, double> m_Ms;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TheTree();
    // Warm the cache: find and the walk read the same folders.
    ScanDirectory(
        TheTree().root, "*", [](int, const std::string&, const ScanDirEntry&) {},
        [] { return true; });
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
