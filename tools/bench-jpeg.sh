#!/usr/bin/env bash
# Compares ConvertJpegToBmp in its three modes with djpeg -bmp,
# djpeg -grayscale -bmp and djpeg -colors 236 -bmp on generated photographs
# and prints one table (times are medians of RUNS whole-process runs, memory
# is peak resident set size; net/BMP relates ours, less the empty process,
# to the BMP it writes).
#   tools/bench-jpeg.sh [RUNS]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVREL32_BENCH_BUILD:-$root/build-image}"
cmake -S "$root" -B "$build" -G Ninja -DTAVREL32_BENCH=ON >/dev/null
ninja -C "$build" bench_jpeg >/dev/null
"$root/tools/make-bench-photos.sh" "$build/photos" >/dev/null
"$build/bench/jpeg/bench_jpeg" --runs "${1:-5}" "$build"/photos/photo-*.jpg
