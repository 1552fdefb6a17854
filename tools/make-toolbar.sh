#!/usr/bin/env bash
# Draws the ten toolbar buttons (23 x 22 pixels) with ImageMagick: a raised
# button face with a glyph, in three states: normal, focused (a dotted
# focus rectangle) and disabled (the glyph's dark parts engraved).
#
# The button face uses exactly the four standard greys (black, #808080,
# #C0C0C0, white): the program maps them to the current button colours when
# it loads the images, so the glyphs avoid those four values.
set -eu
out=${1:-res/toolbar}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W=23
H=22

# Classic raised edge: white top-left, black bottom-right, grey inside it.
convert -size ${W}x${H} xc:'#C0C0C0' +antialias \
  -fill white -draw "line 0,0 $((W - 2)),0" -draw "line 0,0 0,$((H - 2))" \
  -fill '#808080' -draw "line 1,$((H - 2)) $((W - 2)),$((H - 2))" -draw "line $((W - 2)),1 $((W - 2)),$((H - 2))" \
  -fill black -draw "line 0,$((H - 1)) $((W - 1)),$((H - 1))" -draw "line $((W - 1)),0 $((W - 1)),$((H - 1))" \
  "PNG32:$tmp/face.png"

# Dotted focus rectangle, every other pixel, inside the edge.
dots=""
for x in $(seq 3 2 19); do dots="$dots point $x,3 point $x,18"; done
for y in $(seq 3 2 18); do dots="$dots point 3,$y point 19,$y"; done
convert "$tmp/face.png" +antialias -fill black -draw "$dots" "PNG32:$tmp/focus.png"

glyph() {
  local name=$1
  shift
  convert -size ${W}x${H} xc:none +antialias "$@" "PNG32:$tmp/$name.png"
}

page='polygon 7,4 13,4 16,7 16,17 7,17'
glyph new -fill '#FFFFF4' -stroke '#101010' -draw "$page" \
  -fill none -draw 'polyline 13,4 13,7 16,7'
glyph open -fill '#E8C040' -stroke '#705000' -draw 'polygon 5,7 8,7 9,8 16,8 16,16 5,16' \
  -fill '#F8E080' -draw 'polygon 7,11 18,11 16,16 5,16'
glyph save -fill '#2848A8' -stroke '#101040' -draw 'polygon 5,4 16,4 17,5 17,17 5,17' \
  -stroke none -fill '#F4F4EC' -draw 'rectangle 7,5 15,10' \
  -fill '#A8B0C8' -draw 'rectangle 8,13 14,17' -fill '#2848A8' -draw 'rectangle 9,14 10,16'
glyph add -fill '#189828' -stroke '#0C5014' -draw 'polygon 10,5 12,5 12,10 17,10 17,12 12,12 12,17 10,17 10,12 5,12 5,10 10,10'
glyph remove -fill '#D02828' -stroke '#701010' -draw 'rectangle 5,10 17,12'
glyph set -fill '#303040' -stroke '#101018' -draw 'rectangle 4,4 18,14' \
  -stroke none -fill '#70B0F0' -draw 'rectangle 6,6 16,12' \
  -fill '#30A040' -draw 'polygon 6,12 9,9 12,11 14,9 16,12' -fill '#F8D838' -draw 'rectangle 13,7 14,8' \
  -fill '#303040' -draw 'rectangle 9,15 13,16' -draw 'rectangle 7,17 15,17'
glyph prev -fill '#2058C8' -stroke '#102868' -draw 'polygon 5,11 11,5 11,9 17,9 17,13 11,13 11,17'
glyph next -fill '#2058C8' -stroke '#102868' -draw 'polygon 17,11 11,5 11,9 5,9 5,13 11,13 11,17'
glyph props -fill '#FFFFF4' -stroke '#101010' -draw "$page" \
  -stroke none -fill '#2848A8' -draw 'rectangle 9,7 11,8' -draw 'rectangle 9,10 14,10' \
  -draw 'rectangle 9,12 14,12' -draw 'rectangle 9,14 14,14'
glyph prefs -stroke '#202020' -draw 'line 5,6 17,6' -draw 'line 5,11 17,11' -draw 'line 5,16 17,16' \
  -stroke '#601010' -fill '#E04040' -draw 'rectangle 7,4 9,8' \
  -stroke '#104010' -fill '#40C050' -draw 'rectangle 13,9 15,13' \
  -stroke '#101060' -fill '#4060E0' -draw 'rectangle 9,14 11,18'

for name in new open save add remove set prev next props prefs; do
  g="$tmp/$name.png"
  convert "$tmp/face.png" "$g" -compose over -composite "PNG32:$out/$name-normal.png"
  convert "$tmp/focus.png" "$g" -compose over -composite "PNG32:$out/$name-focused.png"
  # The disabled look: the dark, opaque parts of the glyph, engraved.
  convert "$g" \( +clone -alpha off -colorspace Gray -threshold 60% -negate \) \
    \( -clone 0 -alpha extract -threshold 50% \) -delete 0 -compose multiply -composite "$tmp/mask.png"
  convert -size ${W}x${H} xc:white "$tmp/mask.png" -alpha off -compose CopyOpacity -composite "PNG32:$tmp/hi.png"
  convert -size ${W}x${H} xc:'#808080' "$tmp/mask.png" -alpha off -compose CopyOpacity -composite "PNG32:$tmp/lo.png"
  convert "$tmp/face.png" "$tmp/hi.png" -geometry +1+1 -compose over -composite \
    "$tmp/lo.png" -geometry +0+0 -compose over -composite "PNG32:$out/$name-disabled.png"
done
