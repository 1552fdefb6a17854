# Sourced by the wallpaper benches: a work folder, the photos and a private
# 1920x1080 Xvfb as $DISPLAY, all gone when the script ends.
#   needs: $1 the work folder's prefix, $here the bench folder
. "$here/../common/xvfb.sh" "$1"

photos="${TAVREL32_BENCH_PHOTOS:-$work}"
"$here/make-photos.sh" "$photos"
export HOME="$work"
