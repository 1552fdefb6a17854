#!/usr/bin/env bash
# Draws the program icon (a monitor showing a landscape with a sun) with
# ImageMagick, at the sizes the desktop and the tray ask for.
set -eu
out=${1:-res/icons}
mkdir -p "$out"
draw_icon() {
  local s=$1 f=$2
  local k
  k=$(echo "$s / 64" | bc -l)
  sc() { printf '%.1f' "$(echo "$1 * $k" | bc -l)"; }
  convert -size "${s}x${s}" xc:none \
    -fill '#3a3f4b' -stroke '#1d2027' -strokewidth "$(sc 2)" \
      -draw "roundrectangle $(sc 4),$(sc 8) $(sc 60),$(sc 48) $(sc 4),$(sc 4)" \
    -stroke none -fill '#2f7fff' -draw "rectangle $(sc 8),$(sc 12) $(sc 56),$(sc 44)" \
    -fill '#9fd0ff' -draw "rectangle $(sc 8),$(sc 12) $(sc 56),$(sc 24)" \
    -fill '#ffd23f' -draw "circle $(sc 44),$(sc 20) $(sc 49),$(sc 20)" \
    -fill '#2e9e4f' -draw "polygon $(sc 8),$(sc 44) $(sc 22),$(sc 28) $(sc 34),$(sc 40) $(sc 42),$(sc 32) $(sc 56),$(sc 44)" \
    -fill '#3a3f4b' -draw "rectangle $(sc 26),$(sc 48) $(sc 38),$(sc 54)" \
    -fill '#3a3f4b' -draw "roundrectangle $(sc 18),$(sc 54) $(sc 46),$(sc 58) $(sc 2),$(sc 2)" \
    "PNG32:$f"
}
for s in 16 22 32 48 64 128 256; do
  draw_icon "$s" "$out/tavrel32-$s.png"
done
cp "$out/tavrel32-64.png" "$out/tavrel32.png"
