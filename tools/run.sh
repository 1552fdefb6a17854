#!/usr/bin/env bash
# Starts the program. Without a display it brings its own: an Xvfb screen
# (kept alive with -noreset, so the wallpaper pixmap survives), openbox and
# a session bus, and writes a screenshot of that screen into the build
# folder every few seconds so the headless program can be looked at.
#   SCREEN=WIDTHxHEIGHT[xDEPTH]  the virtual screen's size (1280x800x24)
#   VIRTUAL_DISPLAY=:N           its display (the first free one)
# Either of them asks for the virtual screen even where a display exists.
set -u
prog=${1:?usage: run.sh PROGRAM [ARGS...]}
shift
builddir=$(cd "$(dirname "$prog")" && pwd)
screen=${SCREEN:-}
vdisplay=${VIRTUAL_DISPLAY:-}

if [ -z "$screen" ] && [ -z "$vdisplay" ] &&
  { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$prog" "$@"
fi

screen=${screen:-1280x800}
if [[ $screen =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
  screen+=x24
elif ! [[ $screen =~ ^[1-9][0-9]*x[1-9][0-9]*x(8|15|16|24|30|32)$ ]]; then
  echo "SCREEN=$screen is no screen size: give WIDTHxHEIGHT or WIDTHxHEIGHTxDEPTH, as 1920x1080." >&2
  exit 2
fi
display_arg=()
if [ -n "$vdisplay" ]; then
  if ! [[ $vdisplay =~ ^:?[0-9]+$ ]]; then
    echo "VIRTUAL_DISPLAY=$vdisplay is no display number: give :N, as :57." >&2
    exit 2
  fi
  display_arg=(":${vdisplay#:}")
fi
# On a desktop the program sees the virtual screen alone, and its desktop is
# that screen's root window, never the session's own wallpaper.
unset WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION \
  DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
export QT_QPA_PLATFORM=xcb

tmp=$(mktemp -d)
cleanup() {
  kill "${shot_pid:-}" "${restore_pid:-}" "${panel_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb "${display_arg[@]}" -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp \
  3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  kill -0 $xvfb_pid 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
  echo "Xvfb did not start${display_arg:+ on ${display_arg[0]} (is that display in use?)}:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(cat "$tmp/display")"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 0700 "$tmp/runtime"
  export XDG_RUNTIME_DIR="$tmp/runtime"
fi
openbox >/dev/null 2>&1 &
wm_pid=$!
# A panel with a taskbar and a tray, as a desktop has: the program goes to
# the tray at a minimized start as it does there.
if command -v tint2 >/dev/null 2>&1; then
  tint2 >/dev/null 2>&1 &
  panel_pid=$!
fi

shot="$builddir/screenshot.png"
( while sleep 3; do import -window root "$shot.tmp.png" 2>/dev/null && mv -f "$shot.tmp.png" "$shot"; done ) &
shot_pid=$!

echo "Running on the virtual screen $DISPLAY (${screen%x*} pixels)."
echo "A screenshot of it is written to $shot every 3 seconds."
echo "Other programs can use it with DISPLAY=$DISPLAY (for example xdotool). Ctrl+C stops."
# The program starts into the tray; bring its window back once, as a click on
# the tray icon would, so that the screenshot shows the window.
( for _ in $(seq 100); do
    sleep 0.2
    "$prog" --restore >/dev/null 2>&1 && break
  done ) &
restore_pid=$!
if command -v dbus-run-session >/dev/null 2>&1; then
  dbus-run-session -- "$prog" "$@"
else
  "$prog" "$@"
fi
status=$?
import -window root "$shot" 2>/dev/null
exit $status
