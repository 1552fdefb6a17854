#!/usr/bin/env bash
# Makes the starting corpora of the WebP, SVG, AVIF, JPEG XL and HEIF fuzz
# targets in fuzz/image/corpus/: small pictures by each format's own encoder,
# opaque, transparent and grey, so the fuzzers begin from valid files.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)/fuzz/image/corpus"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$root"/{webp,svg,avif,jxl,heif}

convert -size 24x16 gradient:red-blue "PNG24:$tmp/src.png"
convert -size 24x16 gradient:red-blue -alpha set -channel A -evaluate set 50% "PNG32:$tmp/alpha.png"
convert -size 24x16 gradient:white-black -colorspace Gray "$tmp/gray.png"

w="$root/webp"
cwebp -quiet -q 70 "$tmp/src.png" -o "$w/lossy.webp"
cwebp -quiet -lossless "$tmp/src.png" -o "$w/lossless.webp"
cwebp -quiet -q 70 "$tmp/alpha.png" -o "$w/alpha.webp"
img2webp -lossless "$tmp/src.png" -d 50 "$tmp/alpha.png" -o "$w/animated.webp" >/dev/null

a="$root/avif"
avifenc -s 10 "$tmp/src.png" "$a/yuv420.avif" >/dev/null
avifenc -s 10 -y 444 "$tmp/alpha.png" "$a/alpha444.avif" >/dev/null
avifenc -s 10 --yuv 400 "$tmp/gray.png" "$a/gray.avif" >/dev/null

j="$root/jxl"
cjxl -d 1 "$tmp/src.png" "$j/lossy.jxl" 2>/dev/null
cjxl -d 0 "$tmp/alpha.png" "$j/lossless-alpha.jxl" 2>/dev/null
cjxl -d 0 "$tmp/gray.png" "$j/gray.jxl" 2>/dev/null

h="$root/heif"
heif-enc -q 50 "$tmp/src.png" -o "$h/opaque.heic" >/dev/null
heif-enc -q 50 "$tmp/alpha.png" -o "$h/alpha.heic" >/dev/null

s="$root/svg"
cat >"$s/shapes.svg" <<'SVG'
<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="24" height="16" viewBox="0 0 48 32">
<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue" stop-opacity="0.5"/></linearGradient>
<filter id="b"><feGaussianBlur stdDeviation="1"/></filter></defs>
<rect width="48" height="32" fill="url(#g)"/><circle cx="24" cy="16" r="9" fill="green" filter="url(#b)"/>
<use xlink:href="#t" x="2"/><text id="t" x="4" y="28" font-size="8">Tv</text>
<path d="M1 1 C 10 30, 40 0, 47 31" stroke="black" fill="none"/>
</svg>
SVG
printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="5" height="5" fill="#0f0" opacity=".5"/></svg>' >"$s/viewbox.svg"
gzip -9nc "$s/shapes.svg" >"$s/shapes.svgz"
