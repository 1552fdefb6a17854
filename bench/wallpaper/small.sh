#!/usr/bin/env bash
# A whole `tavrel32 /N` of a small picture against xwallpaper, both as whole
# processes on the same private 1920x1080 Xvfb with openbox and the X11 root
# desktop, interleaved by hyperfine. Also counts the shared libraries a /N
# and a remote command load, which is most of a small picture's start-up.
#   bench/wallpaper/small.sh BUILD_DIR [RUNS [BASELINE_PROGRAM]]
# A baseline program (another build's tavrel32) runs in the same rounds.
# TAVREL32_BENCH_PHOTOS keeps the generated pictures between runs.
set -eu
build="$(cd "${1:?build folder}" && pwd)"
runs="${2:-40}"
base="${3:+$(realpath "$3")}"
here="$(cd "$(dirname "$0")" && pwd)"
command -v xwallpaper >/dev/null || { echo "xwallpaper is missing (apt-get install xwallpaper)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
. "$here/../common/xvfb.sh" tavrel32-small
photos="${TAVREL32_BENCH_PHOTOS:-$work}"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" TAVREL32_DESKTOP=x11root
mkdir -p "$work/run" && chmod 700 "$work/run"
openbox >/dev/null 2>&1 &
extra_pids=$!
sleep 1
prog="$build/tavrel32"

for size in 1280x1024 1920x1080; do
    for ext in jpg bmp; do
        [ -s "$photos/small-$size.$ext" ] ||
            convert -size "$size" plasma:fractal -attenuate 0.4 +noise Gaussian \
                -quality 90 "$photos/small-$size.$ext"
    done
done

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
lst="$work/one.wpr"
pic="$photos/small-1280x1024.jpg"
printf '@Version=1.1\r\n1280 1024 %s 24 0 0 1 2 0 %s\r\n' "$(stat -c %s "$pic")" "$pic" >"$lst"
"$prog" /N "$lst"
for p in "$prog" $base; do
    echo "$p: libraries loaded by /N: $(LD_DEBUG=libs "$p" /N "$lst" 2>&1 | grep -c 'calling init:')," \
        "by --next: $(LD_DEBUG=libs "$p" --next 2>&1 | grep -c 'calling init:')"
done

printf '%-10s %-4s %-8s %12s %12s %7s' picture type layout xwallpaper "tavrel32 /N" ratio
[ -z "$base" ] || printf ' %12s %7s' baseline ratio
echo
for size in 1280x1024 1920x1080; do
    for ext in jpg bmp; do
        pic="$photos/small-$size.$ext"
        # xwallpaper reads no BMP: it sets the same picture from its JPEG.
        xwpic="$photos/small-$size.jpg"
        for layout in centre:0:--center stretch:3:--stretch; do
            IFS=: read -r lname tile flag <<<"$layout"
            # width height size bpp tile colour use-default type shown path
            typ=2; [ "$ext" = bmp ] && typ=0
            printf '@Version=1.1\r\n%s %s 24 %s 0 1 %s 0 %s\r\n' "${size/x/ }" \
                "$(stat -c %s "$pic")" "$tile" "$typ" "$pic" >"$lst"
            hyperfine -N -w 3 -r "$runs" --export-json "$work/h.json" \
                "xwallpaper $flag $xwpic" "$prog /N $lst" ${base:+"$base /N $lst"} >/dev/null
            python3 - "$work/h.json" "$size" "$ext" "$lname" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
xw, tv, *base = (x["median"] * 1e3 for x in r)
line = f"{sys.argv[2]:10} {sys.argv[3]:4} {sys.argv[4]:8} {xw:10.2f}ms {tv:10.2f}ms {tv / xw:6.2f}x"
if base:
    line += f" {base[0]:10.2f}ms {base[0] / xw:6.2f}x"
print(line)
PY
        done
    done
done
