#!/usr/bin/env bash
# Makes the photographs of the JPEG benchmark in FOLDER (default
# build-image/photos): 1920x1080, 3840x2160 and 6000x4000, with a plasma
# texture, fine noise and some sharp detail, so they compress and decode
# like camera pictures rather than flat colour. Not committed: they are large.
set -eu
out="${1:-$(cd "$(dirname "$0")/.." && pwd)/build-image/photos}"
mkdir -p "$out"
for size in 1920x1080 3840x2160 6000x4000; do
  f="$out/photo-$size.jpg"
  [ -s "$f" ] && continue
  convert -size "$size" plasma:fractal -blur 0x2 \
    -attenuate 0.6 +noise Gaussian \
    \( -size "$size" xc: +noise Random -channel G -separate -threshold 97% \) \
    -compose Lighten -composite -quality 92 -sampling-factor 2x2 "$f"
  echo "$f"
done
