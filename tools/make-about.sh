#!/usr/bin/env bash
# Draws the About box's background and the two strips of the credits reel's
# left margin with ImageMagick: a pale sky over hills for the background
# (light at the top right, where the text stands) with a band at the left
# edge for the vertical title: sand at the bottom under the black "Tavrel",
# dark above it under the white "32"; and a 40-pixel strip
# of small framed pictures in full colour and in the 16 standard colours.
set -eu
out=${1:-res/about}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W=330
H=240
convert -size ${W}x${H} gradient:'#f4f0e4-#c8d8e8' \
  -fill '#a0b8d0' -draw "polygon 0,150 60,120 120,160 200,130 330,170 330,240 0,240" \
  -fill '#5878a0' -draw "polygon 0,180 50,160 110,200 180,175 260,210 330,190 330,240 0,240" \
  -fill '#2c3c58' -draw "polygon 0,200 40,190 90,230 150,215 220,240 0,240" \
  -fill '#2c3c58' -draw "rectangle 0,0 34,128" \
  -fill '#e8c878' -draw "rectangle 0,129 34,240" \
  -fill '#f0c048' -draw "circle 300,40 312,40" \
  "PNG24:$out/background.png"

# One tile of the strip: a small picture in a frame, 40 x 48.
tile() {
  local sky=$1 hill=$2 sun=$3 file=$4
  convert -size 40x48 xc:'#c0c0c0' \
    -fill '#404040' -draw "rectangle 5,6 34,41" \
    -fill "$sky" -draw "rectangle 7,8 32,39" \
    -fill "$hill" -draw "polygon 7,39 14,28 20,34 26,26 32,39" \
    -fill "$sun" -draw "circle 27,14 29,14" \
    "$file"
}
tile '#78b0f0' '#30a048' '#f8d838' "$tmp/a.png"
tile '#f0a070' '#607830' '#fff0a0' "$tmp/b.png"
tile '#a0a0e0' '#386890' '#f0f0f0' "$tmp/c.png"
convert "$tmp/a.png" "$tmp/b.png" "$tmp/c.png" -append "PNG24:$out/strip.png"

# The same strip for a display of few colours: mapped onto the 16
# standard colours without dithering.
convert -size 16x1 xc:black \
  -fill '#800000' -draw 'point 1,0' -fill '#008000' -draw 'point 2,0' -fill '#808000' -draw 'point 3,0' \
  -fill '#000080' -draw 'point 4,0' -fill '#800080' -draw 'point 5,0' -fill '#008080' -draw 'point 6,0' \
  -fill '#c0c0c0' -draw 'point 7,0' -fill '#808080' -draw 'point 8,0' -fill '#ff0000' -draw 'point 9,0' \
  -fill '#00ff00' -draw 'point 10,0' -fill '#ffff00' -draw 'point 11,0' -fill '#0000ff' -draw 'point 12,0' \
  -fill '#ff00ff' -draw 'point 13,0' -fill '#00ffff' -draw 'point 14,0' -fill white -draw 'point 15,0' \
  "$tmp/vga.png"
convert "$out/strip.png" +dither -remap "$tmp/vga.png" "PNG8:$out/strip16.png"
