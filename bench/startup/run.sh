#!/usr/bin/env bash
# Times the program's start to its shown window under openbox on a private
# 1920x1080 Xvfb, with an empty list and with 100,000 entries.
#   bench/startup/run.sh BUILD_DIR [RUNS]   (configured with -DTAVREL32_BENCH=ON)
set -eu
build="$(cd "${1:?build folder}" && pwd)"
runs="${2:-11}"
work="$(mktemp -d /tmp/tavrel32-startup-bench-XXXXXX)"
trap 'kill ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT

ninja -C "$build" tavrel32 tavrel32_window bench_startup >/dev/null
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
HOME="$work" openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# A desktop session has its bus; without one each start would launch its own.
for n in 0 100000; do
    dbus-run-session -- "$build/bench/startup/bench_startup" --entries "$n" --runs "$runs" | tail -1
done
