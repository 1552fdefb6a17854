#!/usr/bin/env bash
# Runs one fuzz target of the fuzz build for SECONDS seconds.
#   tools/fuzz.sh NAME SECONDS [extra libFuzzer flags]
# NAME: jpegprobe, jpegconvert, gifload, pngload, bmpread, webp, svg, avif,
# jxl, heif (the image library), listread (the list file reader) or probe
# (the entry probe). Build first:
#   make fuzz   (or: CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTAVREL32_FUZZ=ON
#   ninja -C build-fuzz)
# New inputs go to build-fuzz/corpus-NAME, findings to
# build-fuzz/artifacts-NAME/; the committed corpus is only read.
set -eu
name="${1:?usage: tools/fuzz.sh NAME SECONDS}"
seconds="${2:?usage: tools/fuzz.sh NAME SECONDS}"
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVREL32_FUZZ_BUILD:-$root/build-fuzz}"
case "$name" in
  jpegprobe|jpegconvert) corpus=jpeg max=65536 ;;
  gifload) corpus=gif max=16384 ;;
  pngload) corpus=png max=65536 ;;
  bmpread) corpus=bmp max=16384 ;;
  webp|svg|avif|jxl|heif) corpus=$name max=65536 ;;
  listread|probe) corpus= max=16384 ;;
  *) echo "unknown target: $name" >&2; exit 2 ;;
esac
binary="$build/fuzz/image/fuzz_image_$name"
inputs=("$root/fuzz/image/corpus/$corpus")
case "$name" in
  listread) binary="$build/fuzz/list/fuzz_list_listread"; inputs=() ;;
  probe)
    binary="$build/fuzz/list/fuzz_list_probe"
    inputs=("$root"/fuzz/image/corpus/{bmp,gif,png,jpeg,webp,svg,avif,jxl,heif}) ;;
esac
[ -x "$binary" ] || { echo "not built: $binary" >&2; exit 2; }
# librsvg's fonts (fontconfig) keep process-wide caches that are never
# freed: at exit they would read as leaks of every input.
if [ "$name" = svg ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi
work="$build/corpus-$name"
artifacts="$build/artifacts-$name"
mkdir -p "$work" "$artifacts"
exec "$binary" "$work" "${inputs[@]}" \
  -max_total_time="$seconds" -max_len="$max" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$@"
