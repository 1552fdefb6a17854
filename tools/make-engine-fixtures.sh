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
