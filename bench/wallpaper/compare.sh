#!/usr/bin/env bash
# A wallpaper change by `tavrel32 /N` and inside the running program, against
# xwallpaper and feh in the same interleaved rounds, on a private 1920x1080
# Xvfb with the X11 root desktop.
#   bench/wallpaper/compare.sh BUILD_DIR [ROUNDS]   (configured with -DTAVREL32_BENCH=ON)
# TAVREL32_BENCH_PHOTOS keeps the generated pictures between runs;
# TAVREL32_BENCH_LAYOUTS=fit,fill and TAVREL32_BENCH_PICTURES=6000x4000 keep only those.
set -eu
build="$(cd "${1:?build folder}" && pwd)"
rounds="${2:-9}"
here="$(cd "$(dirname "$0")" && pwd)"
command -v xwallpaper >/dev/null || { echo "xwallpaper is missing (apt-get install xwallpaper)" >&2; exit 1; }
. "$here/screen.sh" tavrel32-compare

ninja -C "$build" tavrel32 wallpaper_bench >/dev/null
python3 "$here/compare.py" "$build/tavrel32" "$build/bench/wallpaper/wallpaper_bench" "$photos" "$rounds"
