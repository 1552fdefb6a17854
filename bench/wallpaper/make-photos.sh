#!/usr/bin/env bash
# Makes two photo-like JPEGs (smooth texture with fine noise, which costs a
# decoder what a camera picture does) in the given folder.
set -eu
out="${1:?folder}"
for size in 1920x1080 6000x4000; do
    [ -s "$out/photo-$size.jpg" ] && continue
    convert -size "$size" plasma:fractal -attenuate 0.4 +noise Gaussian \
        -quality 90 "$out/photo-$size.jpg"
done
