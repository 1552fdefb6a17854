#!/usr/bin/env bash
# Each newer format's conversion to the wallpaper BMP against its own
# reference decoder writing a picture file, on a 3840 x 2160 photo-like
# picture: time (hyperfine, interleaved runs) and peak memory (the median of
# five runs of /usr/bin/time). bench/pictures/compare.sh BUILD [RUNS]
# (BUILD a `make bench` build folder).
set -eu
build="$(cd "${1:?build folder}" && pwd)"
runs="${2:-10}"
ours="$build/bench/pictures/bench_picture"
[ -x "$ours" ] || { echo "not built: $ours" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

convert -size 3840x2160 plasma:fractal -attenuate 0.4 +noise Gaussian -depth 8 "PNG24:photo.png"
convert -size 3840x2160 plasma:fractal -alpha set -channel A -fx '(i+j)/(w+h)' -depth 8 \
  "PNG32:alpha.png"
cwebp -quiet -q 85 photo.png -o photo.webp
cwebp -quiet -q 85 alpha.png -o alpha.webp
avifenc -j all -s 8 photo.png photo.avif >/dev/null
cjxl -d 1 photo.png photo.jxl 2>/dev/null
heif-enc -q 80 photo.png -o photo.heic >/dev/null
# A drawing of the kind desktops ship: gradients, curves and blurred shapes.
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="1920" height="1080" viewBox="0 0 1920 1080">'
  echo '<defs><linearGradient id="g" x2="1" y2="1"><stop offset="0" stop-color="#1d3557"/>'
  echo '<stop offset="1" stop-color="#e63946"/></linearGradient>'
  echo '<filter id="b"><feGaussianBlur stdDeviation="12"/></filter></defs>'
  echo '<rect width="1920" height="1080" fill="url(#g)"/>'
  for i in $(seq 0 39); do
    echo "<circle cx=\"$((i * 47 % 1920))\" cy=\"$((i * 131 % 1080))\" r=\"$((40 + i * 7 % 160))\" fill=\"#f1faee\" fill-opacity=\"0.15\" filter=\"url(#b)\"/>"
    echo "<path d=\"M0 $((i * 27)) C 640 $((1080 - i * 20)), 1280 $((i * 25)), 1920 $((540 + i * 9))\" stroke=\"#a8dadc\" stroke-opacity=\"0.4\" stroke-width=\"3\" fill=\"none\"/>"
  done
  echo '</svg>'
} >drawing.svg

peak() { # the median peak RSS in KB of five runs of the command
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 3p
}

printf '%-12s %-28s %10s %10s %8s %10s %10s %8s\n' format reference "ours ms" "ref ms" ratio "ours KB" "ref KB" ratio
row() { # name input reference-command...
  local name="$1" in="$2"
  shift 2
  hyperfine -N -w 2 -r "$runs" --export-json "$name.json" \
    "$ours $in out.bmp" "$*" >/dev/null 2>&1
  local t
  t=$(python3 -c "import json;r=json.load(open('$name.json'))['results'];print(r[0]['median']*1000, r[1]['median']*1000)")
  local to tr
  read -r to tr <<<"$t"
  local mo mr
  mo=$(peak "$ours" "$in" out.bmp)
  mr=$(peak "$@")
  printf '%-12s %-28s %10.1f %10.1f %8.2f %10d %10d %8.2f\n' "$name" "$1" "$to" "$tr" \
    "$(echo "$to / $tr" | bc -l)" "$mo" "$mr" "$(echo "$mo / $mr" | bc -l)"
}
row webp photo.webp dwebp -quiet -bmp photo.webp -o ref.bmp
row webp-alpha alpha.webp dwebp -quiet -bmp alpha.webp -o ref.bmp
row avif photo.avif avifdec photo.avif ref.png
row jxl photo.jxl djxl photo.jxl ref.ppm
row heif photo.heic heif-convert photo.heic ref.png
row svg drawing.svg rsvg-convert -w 3840 -h 2160 drawing.svg -o ref.png
