#!/usr/bin/env bash
# Makes the small pictures of tests/data/engine/: one 40x30 picture of four
# coloured quarters (red, green / blue, yellow) as JPEG, GIF, PNG and BMP,
# so a test can tell tiling, centring and stretching apart on the screen.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/tests/data/engine"
mkdir -p "$out"
quad=(-size 20x15 xc:'#ff0000' xc:'#00ff00' +append
      '(' -size 20x15 xc:'#0000ff' xc:'#ffff00' +append ')' -append)
# 8-bit palette: the image library keeps a palette PNG's depth, and 2-bit BMPs are not read.
convert "${quad[@]}" -strip -define png:bit-depth=8 "PNG8:$out/quad.png"
convert "${quad[@]}" -strip "$out/quad.gif"
convert "${quad[@]}" -strip -type TrueColor "BMP3:$out/quad.bmp"
convert "${quad[@]}" -strip -quality 95 -sampling-factor 1x1 "$out/quad.jpg"
# The newer formats, each by its own encoder, losslessly where it can be.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
convert "${quad[@]}" -strip -type TrueColor "PNG24:$tmp/quad.png"
cwebp -quiet -lossless "$tmp/quad.png" -o "$out/quad.webp"
avifenc -s 10 -l "$tmp/quad.png" "$out/quad.avif" >/dev/null
cjxl -d 0 "$tmp/quad.png" "$out/quad.jxl" 2>/dev/null
heif-enc -q 90 "$tmp/quad.png" -o "$out/quad.heic" >/dev/null
cat >"$out/quad.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30">
<rect width="20" height="15" fill="#ff0000"/><rect x="20" width="20" height="15" fill="#00ff00"/>
<rect y="15" width="20" height="15" fill="#0000ff"/><rect x="20" y="15" width="20" height="15" fill="#ffff00"/>
</svg>
SVG
# A logo on nothing: a red square in the middle of a transparent picture.
convert -size 40x30 xc:none -fill '#ff0000' -draw 'rectangle 10,5 29,24' -strip "PNG32:$out/logo.png"
