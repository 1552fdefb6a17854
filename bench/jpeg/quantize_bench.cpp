// A 236-colour dithered decode of a photo: libjpeg quantizing itself, against
// libjpeg's RGB output quantized by ours, and each step of ours alone. The
// first case also checks once that both give the same palette and indices
// (counter "identical").
//   TAVREL32_BENCH_PHOTOS=/work/photos bench_quantize
// The photos come from bench/wallpaper/make-photos.sh.

#include "common/libjpegref.h"
#include "image/quantize.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

std::string Photo(int which)
{
    const char* dir = std::getenv("TAVREL32_BENCH_PHOTOS");
    const char* names[] = {"photo-1920x1080.jpg", "photo-6000x4000.jpg"};
    return std::string(dir ? dir : ".") + "/" + names[which];
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

using Picture = LibjpegPicture;

// RGB, or 236 dithered colours chosen by libjpeg.
Picture Decode(const std::vector<uint8_t>& jpeg, bool quantize)
{
    return DecodeWithLibjpeg(jpeg.data(), jpeg.size(), quantize);
}

bool Load(benchmark::State& state, std::vector<uint8_t>& jpeg)
{
    const std::string path = Photo(int(state.range(0)));
    jpeg = ReadFile(path);
    if (jpeg.empty())
        state.SkipWithError(("no " + path + ": run bench/wallpaper/make-photos.sh").c_str());
    return !jpeg.empty();
}

void BM_LibjpegQuantizing(benchmark::State& state)
{
    std::vector<uint8_t> jpeg;
    if (!Load(state, jpeg))
        return;
    Picture theirs;
    for (auto _ : state) {
        theirs = Decode(jpeg, true);
        benchmark::DoNotOptimize(theirs.pixels.data());
    }
    Picture rgb = Decode(jpeg, false);
    uint8_t palette[256][3];
    int colours = 0;
    quantize::QuantizeInPlace(rgb.pixels.data(), rgb.width, rgb.height, size_t(rgb.width) * 3,
                              size_t(rgb.width), palette, &colours);
    const bool same =
        size_t(colours) * 3 == theirs.palette.size() &&
        std::memcmp(palette, theirs.palette.data(), theirs.palette.size()) == 0 &&
        std::memcmp(rgb.pixels.data(), theirs.pixels.data(), theirs.pixels.size()) == 0;
    state.counters["identical"] = same ? 1 : 0;
}

void BM_LibjpegRgbThenOurs(benchmark::State& state)
{
    std::vector<uint8_t> jpeg;
    if (!Load(state, jpeg))
        return;
    for (auto _ : state) {
        Picture p = Decode(jpeg, false);
        uint8_t palette[256][3];
        int colours = 0;
        quantize::QuantizeInPlace(p.pixels.data(), p.width, p.height, size_t(p.width) * 3,
                                  size_t(p.width), palette, &colours);
        benchmark::DoNotOptimize(p.pixels.data());
    }
}

void BM_LibjpegRgb(benchmark::State& state)
{
    std::vector<uint8_t> jpeg;
    if (!Load(state, jpeg))
        return;
    for (auto _ : state) {
        Picture p = Decode(jpeg, false);
        benchmark::DoNotOptimize(p.pixels.data());
    }
}

// arg 1: the step timed (0 all, 1 counting, 2 choosing, 3 mapping)
void BM_Ours(benchmark::State& state)
{
    std::vector<uint8_t> jpeg;
    if (!Load(state, jpeg))
        return;
    const Picture p = Decode(jpeg, false);
    const size_t stride = size_t(p.width) * 3;
    std::vector<uint8_t> out(size_t(p.width) * p.height);
    std::vector<uint16_t> cells(quantize::kCells);
    uint8_t palette[256][3];
    quantize::CountColours(p.pixels.data(), p.width, p.height, stride, cells.data());
    int colours = quantize::ChooseColours(cells.data(), 236, palette);
    for (auto _ : state) {
        switch (state.range(1)) {
        case 0:
            quantize::Quantize(p.pixels.data(), p.width, p.height, stride, out.data(),
                               size_t(p.width), palette, &colours);
            break;
        case 1:
            quantize::CountColours(p.pixels.data(), p.width, p.height, stride, cells.data());
            break;
        case 2:
            colours = quantize::ChooseColours(cells.data(), 236, palette);
            break;
        case 3:
            quantize::MapDithered(p.pixels.data(), p.width, p.height, stride, palette, colours,
                                  out.data(), size_t(p.width));
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(BM_LibjpegQuantizing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegRgbThenOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegRgb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
