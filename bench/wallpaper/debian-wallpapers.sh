#!/usr/bin/env bash
# Makes every picture of Debian's wallpaper packages the wallpaper, one
# `tavrel32 /N` each, on a private Xvfb screen with openbox (the X11 root
# desktop), and counts the changes that fail. Optionally keeps screenshots
# of some, next to feh --bg-scale of the same file.
#   bench/wallpaper/debian-wallpapers.sh BUILD [SHOTS_DIR [NAME_PATTERN...]]
# BUILD: a `make bench` build folder (it has bench_makelist).
set -u
build="$(cd "${1:?build folder}" && pwd)"
shots="${2:-}"
shift $(($# > 1 ? 2 : 1))
patterns=("$@")
packages=(desktop-base gnome-backgrounds mate-backgrounds xfdesktop4-data plasma-workspace-wallpapers)
work="$(mktemp -d)"
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 0700 -p "$work"/{home,runtime,data,config}
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
  XDG_CONFIG_HOME="$work/config" TAVREL32_DESKTOP=x11root
display=:$((RANDOM % 700 + 150))
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

mapfile -t files < <(for p in "${packages[@]}"; do dpkg -L "$p" 2>/dev/null; done |
  grep -Ei '\.(bmp|jpe?g|gif|png|webp|svgz?|avif|jxl|heic|heif)$' | sort -u |
  while read -r f; do [ -f "$f" ] && echo "$f"; done)
total=0 failed=0
for f in "${files[@]}"; do
  total=$((total + 1))
  "$build/bench/pictures/bench_makelist" "$work/one.wpr" --mode 3 --color 0x402010 "$f"
  if ! err=$(timeout 60 dbus-run-session -- "$build/tavrel32" /N "$work/one.wpr" 2>&1 >/dev/null); then
    failed=$((failed + 1))
    echo "FAILED: $f: $err"
  fi
  if [ -n "$shots" ]; then
    for pat in "${patterns[@]}"; do
      case "$f" in *$pat*)
        name=$(echo "${f#/usr/share/}" | tr '/' '_')
        import -window root "$shots/$name.tavrel32.png"
        feh --bg-scale "$f" && import -window root "$shots/$name.feh.png"
        ;;
      esac
    done
  fi
done
echo "$total pictures, $failed failed"
