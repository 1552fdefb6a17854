#!/usr/bin/env bash
# Draws the File menu's banner strip (26 x 170 pixels) with ImageMagick: the
# program's name written from bottom to top in white bold italic on a blue
# gradient, darkest at the top. Two versions: 256 colours for displays of
# 15 bits and more, and one reduced to the 16 standard display colours
# (in bands of its blues) for the others.
#   tools/make-banner.sh [OUTPUT_FOLDER]
set -eu
out=${1:-res/menu}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W=26
H=170
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf
[ -f "$font" ] || font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# The text is laid out on its side (H wide, W high) and turned a quarter to
# the left, so it reads from the bottom up; it starts near the bottom, where
# the menu's last item shows the bottom of the strip.
convert -size ${W}x${H} gradient:'#000030-#2850E8' "$tmp/back.png"
convert -size ${H}x${W} xc:none -font "$font" -pointsize 17 -fill white \
  -gravity west -annotate +8+0 'Tavrel 32' -rotate -90 "PNG32:$tmp/text.png"
convert "$tmp/back.png" "$tmp/text.png" -compose over -composite -type TrueColor "$tmp/banner.png"

convert "$tmp/banner.png" -dither None -colors 256 "PNG8:$out/banner-256.png"

# The 16-colour version uses only the blues, black and white of the 16
# colours every display has: the gradient becomes bands.
convert -size 4x1 xc:black -fill '#000080' -draw 'point 1,0' -fill '#0000FF' -draw 'point 2,0' \
  -fill white -draw 'point 3,0' "PNG24:$tmp/palette16.png"
convert "$tmp/banner.png" -dither None -remap "$tmp/palette16.png" "PNG8:$out/banner-16.png"
