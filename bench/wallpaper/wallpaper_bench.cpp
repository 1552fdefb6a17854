// One wallpaper change inside the running program: a JPEG entry through
// ApplyEntry onto the X11 root window of $DISPLAY.
// run.sh makes the pictures, starts the X server and times feh beside it.

#include "engine/applier.h"
#include "engine/prepare.h"
#include "image/jpeg.h"
#include "platform/desktop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string PhotoDir()
{
    const char* dir = std::getenv("TAVREL32_BENCH_PHOTOS");
    return dir ? dir : ".";
}

// args: picture (0: 1920x1080, 1: 6000x4000), tile mode (0 centre, 1 tile, 3 stretch),
// JPEG mode (0 full colour, 2 236 colours)
void BM_ApplyJpeg(benchmark::State& state)
{
    const char* names[] = {"photo-1920x1080.jpg", "photo-6000x4000.jpg"};
    const std::string path = PhotoDir() + "/" + names[state.range(0)];
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("missing " + path + " (run bench/wallpaper/run.sh)").c_str());
        return;
    }
    CWallpaperEntry entry;
    entry.m_Path = path;
    entry.m_ImageType = kImageTypeJpeg;
    entry.m_TileMode = static_cast<int>(state.range(1));
    SetJpegQuantize(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        const ApplyResult r = ApplyEntry(entry, 0, 0, 0);
        if (!r.changed) {
            state.SkipWithError(r.message.c_str());
            break;
        }
    }
}
BENCHMARK(BM_ApplyJpeg)
    ->ArgNames({"photo", "mode", "quantize"})
    ->ArgsProduct({{0, 1}, {0, 1, 3}, {0, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A BMP entry shown as it is, the 6000x4000 photo in the depths the JPEG
// modes write. args: tile mode (0 centre, 1 tile, 3 stretch), JPEG mode the
// BMP was written in (0: 24-bit, 1: 8-bit grey, 2: 8-bit 236 colours).
void BM_ApplyBmp(benchmark::State& state)
{
    const std::string jpeg = PhotoDir() + "/photo-6000x4000.jpg";
    const int mode = static_cast<int>(state.range(1));
    const std::string dir = std::string(std::getenv("XDG_DATA_HOME")) + "/bench";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/photo-mode" + std::to_string(mode) + ".bmp";
    if (!std::filesystem::exists(path) && ConvertJpegToBmp(jpeg, path, mode) != 1) {
        state.SkipWithError(("cannot convert " + jpeg + " (run bench/wallpaper/run.sh)").c_str());
        return;
    }
    CWallpaperEntry entry;
    entry.m_Path = path;
    entry.m_ImageType = kImageTypeBmp;
    entry.m_TileMode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const ApplyResult r = ApplyEntry(entry, 0, 0, 0);
        if (!r.changed) {
            state.SkipWithError(r.message.c_str());
            break;
        }
    }
}
BENCHMARK(BM_ApplyBmp)
    ->ArgNames({"mode", "jpegmode"})
    ->ArgsProduct({{0, 1, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Keep the user's own settings and data folder out of it.
    char tmpl[] = "/tmp/tavrel32-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    setenv("XDG_CONFIG_HOME", (std::string(tmpl) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(tmpl) + "/data").c_str(), 1);
    setenv("TAVREL32_DESKTOP", "x11root", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(tmpl);
    return 0;
}
