#!/usr/bin/env bash
# nowindow_test.sh PROGRAM MODULE MODULE_DIR
# The program starts without the GUI libraries and finds its window module
# next to itself or in its private library folder (MODULE_DIR, relative to
# the program's folder); without the module, what needs no window still
# works and the rest says why it cannot start.
set -u
prog=$(realpath "$1") module=$(realpath "$2") moduledir=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Nothing of the GUI is loaded with the program itself.
libs=$(ldd "$prog") || { echo "FAIL: ldd $prog" >&2; exit 1; }
for lib in libQt6Gui libQt6Widgets libQt6OpenGL libfontconfig libfreetype libharfbuzz \
  libxkbcommon libGL libEGL libOpenGL libGLX; do
  if grep -q "$lib[.-]" <<<"$libs"; then fail "the program loads $lib"; fi
done

# The module shows its entries only: anything else it exported could stand
# in for the program's own copy of the same code.
exported=$(readelf -W --dyn-syms "$module" |
  awk '$5 != "LOCAL" && $7 != "UND" && $8 != "" && $1 ~ /^[0-9]+:$/ {print $8}' | sort | tr '\n' ' ')
[ "$exported" = "Tavrel32WindowMain " ] ||
  fail "the module exports: $exported"

# A program without its module, in a folder of its own.
mkdir -m 0700 "$tmp/bin" "$tmp/home" "$tmp/runtime"
cp "$prog" "$tmp/bin/tavrel32"
printf '@Version=1.1\r\n' >"$tmp/empty.wpr"
printf 'not a list\n' >"$tmp/notes.wpr"
run() {
  status=0
  env -i PATH="$PATH" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
    XDG_DATA_HOME="$tmp/home/.local/share" XDG_RUNTIME_DIR="$tmp/runtime" \
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    timeout 20 "$tmp/bin/tavrel32" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
}
expect() { # STATUS WORDS-ON-STDERR (empty: nothing of the module) ARGS...
  local want=$1 words=$2
  shift 2
  run "$@"
  [ "$status" -eq "$want" ] || fail "tavrel32 $* exited $status, not $want: $(cat "$tmp/err")"
  if [ -n "$words" ]; then
    grep -qF "$words" "$tmp/err" || fail "tavrel32 $* did not say '$words': $(cat "$tmp/err")"
  elif grep -q "window module\|window program" "$tmp/err"; then
    fail "tavrel32 $* looked for the module: $(cat "$tmp/err")"
  fi
}
expect 0 "" --version
expect 0 "" /N "$tmp/empty.wpr"
expect 1 "cannot load the window program: the window module tavrel32-window.so is neither in $tmp/bin" \
  "$tmp/empty.wpr"
# /N says what is wrong on stderr, without the module: it shows no box.
expect 1 "$tmp/notes.wpr is not a Tavrel 32 wallpaper list." /N "$tmp/notes.wpr"
grep -q "window module\|window program" "$tmp/err" && fail "/N looked for the module: $(cat "$tmp/err")"

# A module that is no module is reported with the loader's reason.
cp "$tmp/empty.wpr" "$tmp/bin/tavrel32-window.so"
expect 1 "cannot load the window program: $tmp/bin/tavrel32-window.so:" "$tmp/empty.wpr"
rm "$tmp/bin/tavrel32-window.so"

# The installed layout: a /N run with an option of the toolkit goes
# through the window program.
mkdir -p "$tmp/bin/$moduledir"
ln -s "$module" "$tmp/bin/$moduledir/tavrel32-window.so"
expect 0 "" -platform offscreen /N "$tmp/empty.wpr"

[ $failed -eq 0 ] && echo ok
exit $failed
