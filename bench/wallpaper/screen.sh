# Sourced by the wallpaper benches: a work folder, the photos and a private
# 1920x1080 Xvfb as $DISPLAY, all gone when the script ends.
#   needs: $1 the work folder's prefix, $here the bench folder
work="$(mktemp -d "/tmp/$1-XXXXXX")"
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

photos="${TAVREL32_BENCH_PHOTOS:-$work}"
"$here/make-photos.sh" "$photos"

exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export HOME="$work"
