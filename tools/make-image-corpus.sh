#!/usr/bin/env bash
# Makes the starting corpora of the image fuzz targets in fuzz/image/corpus/:
# small pictures in the formats and variants the decoders handle, so the
# fuzzers begin from valid files. ImageMagick's convert and libjpeg-turbo's
# cjpeg make them.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)/fuzz/image/corpus"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$root"/{jpeg,gif,png,bmp}

# A small textured picture to start from.
convert -size 24x16 plasma:fractal "$tmp/src.ppm" 2>/dev/null ||
  convert -size 24x16 gradient:red-blue "$tmp/src.ppm"
convert "$tmp/src.ppm" -colorspace Gray "$tmp/gray.pgm"

j="$root/jpeg"
cjpeg -quality 80 -outfile "$j/baseline.jpg" "$tmp/src.ppm"
cjpeg -progressive -outfile "$j/progressive.jpg" "$tmp/src.ppm"
cjpeg -grayscale -outfile "$j/gray.jpg" "$tmp/src.ppm"
cjpeg -restart 1 -sample 1x1 -outfile "$j/restart-444.jpg" "$tmp/src.ppm"
cjpeg -arithmetic -outfile "$j/arithmetic.jpg" "$tmp/src.ppm"
cjpeg -optimize -smooth 10 -outfile "$j/optimized.jpg" "$tmp/src.ppm"
convert "$tmp/src.ppm" -colorspace CMYK -quality 70 "$j/cmyk.jpg"
convert "$tmp/src.ppm" -density 28 -units PixelsPerCentimeter -set comment "a comment" \
  "$j/density-comment.jpg"

g="$root/gif"
convert "$tmp/src.ppm" -colors 16 "$g/global.gif"
convert "$tmp/src.ppm" -colors 200 -interlace GIF "$g/interlaced.gif"
convert -size 8x8 xc:red -size 6x4 xc:blue -transparent blue -loop 0 "$g/frames.gif"
convert -size 8x8 xc:none -fill green -draw 'point 3,3' "$g/transparent.gif"
convert -size 5x3 xc:white +dither -colors 2 "$g/two.gif"

p="$root/png"
convert "$tmp/src.ppm" "PNG24:$p/rgb.png"
convert "$tmp/src.ppm" -alpha set -channel A -evaluate set 50% "PNG32:$p/rgba.png"
convert "$tmp/src.ppm" -depth 16 "PNG48:$p/rgb16.png"
convert "$tmp/src.ppm" -colors 12 "PNG8:$p/palette.png"
convert "$tmp/src.ppm" -colors 12 -define png:bit-depth=4 "PNG8:$p/palette4.png"
convert "$tmp/gray.pgm" -define png:color-type=0 -define png:bit-depth=2 "$p/gray2.png"
convert "$tmp/gray.pgm" -alpha set -define png:color-type=4 "$p/grayalpha.png"
convert "$tmp/src.ppm" -interlace PNG "PNG24:$p/adam7.png"

b="$root/bmp"
convert "$tmp/src.ppm" -type TrueColor "BMP3:$b/rgb24.bmp"
convert "$tmp/src.ppm" -colors 200 -type Palette "BMP3:$b/pal8.bmp"
convert "$tmp/src.ppm" -colors 12 -type Palette -compress RLE "BMP3:$b/rle8.bmp"
convert "$tmp/src.ppm" -monochrome "BMP3:$b/mono.bmp"
convert "$tmp/src.ppm" -alpha set "BMP:$b/v5-32.bmp"
convert "$tmp/src.ppm" -define bmp:subtype=RGB565 "BMP:$b/rgb565.bmp"
convert "$tmp/src.ppm" -colors 8 -type Palette "BMP2:$b/os2.bmp"
convert "$tmp/src.ppm" -colors 12 -type Palette -depth 4 -compress RLE "BMP3:$b/rle4.bmp" || true
ls -l "$root"/*
