#!/usr/bin/env bash
# Times one wallpaper change of the program against the whole feh process for
# the same JPEG and layout, on a private 1920x1080 Xvfb.
#   bench/wallpaper/run.sh BUILD_DIR     (configured with -DTAVREL32_BENCH=ON)
# TAVREL32_BENCH_PHOTOS names a folder to keep the generated pictures in
# between runs (they take a minute to make).
set -eu
build="$(cd "${1:?build folder}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/screen.sh" tavrel32-wallpaper-bench

ninja -C "$build" wallpaper_bench >/dev/null
TAVREL32_BENCH_PHOTOS="$photos" "$build/bench/wallpaper/wallpaper_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true

for photo in photo-1920x1080.jpg photo-6000x4000.jpg; do
    hyperfine --warmup 2 --runs 10 --style basic \
        -n "feh --bg-center $photo" "feh --no-fehbg --bg-center $photos/$photo" \
        -n "feh --bg-tile $photo" "feh --no-fehbg --bg-tile $photos/$photo" \
        -n "feh --bg-scale $photo" "feh --no-fehbg --bg-scale $photos/$photo"
done
