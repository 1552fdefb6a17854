#!/usr/bin/env bash
# install_test.sh CASE BUILD_DIR SOURCE_DIR
#   tree      cmake --install into a temporary prefix holds every file
#   validate  the desktop entry and the metainfo pass the distribution's checks
#   filetype  a list is typed application/x-tavrel-list by the installed mime data
#   package   the .deb holds the same files, and its program runs from an unpacked root
set -eu
case_=$1 build=$2 src=$3
tmp=$(mktemp -d)
cleanup() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every file a user's system needs, relative to the prefix.
expected=(
  bin/tavrel32
  share/applications/tavrel32.desktop
  share/icons/hicolor/16x16/apps/tavrel32.png
  share/icons/hicolor/22x22/apps/tavrel32.png
  share/icons/hicolor/32x32/apps/tavrel32.png
  share/icons/hicolor/48x48/apps/tavrel32.png
  share/icons/hicolor/64x64/apps/tavrel32.png
  share/icons/hicolor/128x128/apps/tavrel32.png
  share/icons/hicolor/256x256/apps/tavrel32.png
  share/icons/hicolor/scalable/apps/tavrel32.svg
  share/metainfo/org.example.Tavrel32.metainfo.xml
  share/mime/packages/tavrel32.xml
  share/man/man1/tavrel32.1
  share/doc/tavrel32/LICENSE
  share/doc/tavrel32/THIRD-PARTY-NOTICES
)
if [ -d "$src/res/help" ]; then
  expected+=(share/tavrel32/help/index.html)
fi

install_tree() {
  DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
  echo "$tmp/root/usr"
}

case $case_ in
tree)
  prefix=$(install_tree)
  for f in "${expected[@]}"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
  done
  [ -x "$prefix/bin/tavrel32" ] || fail "the program is not executable"
  # Each icon is the size its folder says.
  for s in 16 22 32 48 64 128 256; do
    got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${s}x${s}/apps/tavrel32.png")
    [ "$got" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $got"
  done
  "$prefix/bin/tavrel32" --version | grep -q "Tavrel 32" || fail "--version of the installed program"
  # The window program lies in the program's private library folder.
  compgen -G "$prefix/lib*/tavrel32/tavrel32-window.so" >/dev/null ||
    compgen -G "$prefix/lib/*/tavrel32/tavrel32-window.so" >/dev/null ||
    fail "the window module is not installed"
  ;;
validate)
  prefix=$(install_tree)
  desktop-file-validate "$prefix/share/applications/tavrel32.desktop"
  appstreamcli validate --no-net "$prefix/share/metainfo/org.example.Tavrel32.metainfo.xml"
  man --warnings -l "$prefix/share/man/man1/tavrel32.1" >/dev/null 2>"$tmp/man.err" || true
  [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "the man page has warnings"; }
  grep -q '^MimeType=application/x-tavrel-list;' "$prefix/share/applications/tavrel32.desktop" ||
    fail "the desktop entry does not claim the list type"
  ;;
filetype)
  prefix=$(install_tree)
  update-mime-database "$prefix/share/mime"
  mkdir "$tmp/lists" "$tmp/home"
  printf '@Version=1.1\r\n640 480 9000 24 2 0 1 2 0 /pictures/a.jpg\r\n' >"$tmp/lists/holiday.wpr"
  printf '640 480 9000 24 2 0 1 0 /pictures/a.jpg\r\n' >"$tmp/lists/old-form.wpr"
  printf '@Version=1.1\r\n' >"$tmp/lists/renamed.list"
  # xdg-mime asks GIO on GNOME; GIO reads the shared-mime-info data of
  # XDG_DATA_DIRS, here only the installed tree's.
  for f in holiday.wpr old-form.wpr renamed.list; do
    got=$(env -i PATH="$PATH" HOME="$tmp/home" XDG_CURRENT_DESKTOP=GNOME \
      XDG_DATA_HOME="$tmp/home/none" XDG_DATA_DIRS="$prefix/share" \
      xdg-mime query filetype "$tmp/lists/$f")
    [ "$got" = application/x-tavrel-list ] || fail "$f is typed $got"
  done
  ;;
package)
  (cd "$build" && cpack -G DEB -B "$tmp/pkg" >/dev/null)
  deb=$(ls "$tmp"/pkg/tavrel32_*_*.deb)
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./usr/||' >"$tmp/contents"
  for f in "${expected[@]}"; do
    grep -qx "$f" "$tmp/contents" || fail "not in the package: $f"
  done
  # Nothing outside the package's own files: everything lies under /usr.
  if dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/'; then
    fail "files outside /usr"
  fi
  dpkg-deb -f "$deb" Depends | grep -q libjpeg62-turbo || fail "no library dependencies"
  dpkg-deb -x "$deb" "$tmp/root"
  prog="$tmp/root/usr/bin/tavrel32"
  "$prog" --version | grep -q "Tavrel 32" || fail "--version of the packaged program"

  # /N on a one-entry list under a private X server.
  mkdir -m 0700 "$tmp/home" "$tmp/runtime"
  convert -size 64x48 xc:'#c03020' "BMP3:$tmp/red.bmp"
  # width height size bpp tile colour use-default-colour type shown path
  printf '@Version=1.1\r\n64 48 %s 24 1 0 1 1 0 %s\r\n' "$(stat -c %s "$tmp/red.bmp")" "$tmp/red.bmp" >"$tmp/one.wpr"
  Xvfb -displayfd 3 -screen 0 320x240x24 -noreset -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  [ -s "$tmp/display" ] || fail "Xvfb did not start"
  status=0
  env -i PATH="$PATH" HOME="$tmp/home" DISPLAY=":$(cat "$tmp/display")" \
    XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
    XDG_RUNTIME_DIR="$tmp/runtime" TAVREL32_DESKTOP=x11root \
    timeout 20 "$prog" /N "$tmp/one.wpr" || status=$?
  [ $status -eq 0 ] || fail "the packaged program's /N exited $status"
  # The same through the window program, which the packaged one finds.
  status=0
  env -i PATH="$PATH" HOME="$tmp/home" DISPLAY=":$(cat "$tmp/display")" \
    XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
    XDG_RUNTIME_DIR="$tmp/runtime" TAVREL32_DESKTOP=x11root \
    timeout 20 "$prog" -platform offscreen /N "$tmp/one.wpr" 2>"$tmp/window.err" || status=$?
  [ $status -eq 0 ] || fail "the packaged window program's /N exited $status: $(cat "$tmp/window.err")"
  # The root window shows the picture's red (tiled over the whole screen).
  pixel=$(DISPLAY=":$(cat "$tmp/display")" import -window root -crop 1x1+100+100 txt:- | tail -1)
  echo "$pixel" | grep -q 'srgb(192,48,32)' || fail "the root does not show the picture: $pixel"
  ;;
*)
  fail "unknown case $case_"
  ;;
esac
echo "ok: $case_"
