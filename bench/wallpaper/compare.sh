#!/usr/bin/env bash
# A wallpaper change by `tavrel32 /N` and inside the running program, against
# xwallpaper and feh in the same interleaved rounds, on a private 1920x1080
# Xvfb with the X11 root desktop.
#   bench/wallpaper/compare.sh BUILD_DIR [ROUNDS]   (configured with -DTAVREL32_BENCH=ON)
# TAVREL32_BENCH_PHOTOS keeps the generated pictures between runs.
set -eu
build="$(cd "${1:?build folder}" && pwd)"
rounds="${2:-9}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/tavrel32-compare-XXXXXX)"
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
command -v xwallpaper >/dev/null || { echo "xwallpaper is missing (apt-get install xwallpaper)" >&2; exit 1; }

photos="${TAVREL32_BENCH_PHOTOS:-$work}"
"$here/make-photos.sh" "$photos"

exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export HOME="$work"

ninja -C "$build" tavrel32 wallpaper_bench >/dev/null
python3 "$here/compare.py" "$build/tavrel32" "$build/bench/wallpaper/wallpaper_bench" "$photos" "$rounds"
