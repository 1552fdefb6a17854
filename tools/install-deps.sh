#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not there yet.
#   tools/install-deps.sh run    what building and running the program needs
#   tools/install-deps.sh test   that, plus what the tests, fuzzers and benchmarks need
set -eu

run_pkgs=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev
  libwebp-dev librsvg2-dev libcairo2-dev libavif-dev libjxl-dev libheif-dev
  libglib2.0-dev libglib2.0-bin libx11-dev libx11-xcb-dev libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev
  xdg-utils dbus-daemon dbus-x11
  xvfb openbox imagemagick x11-utils
  tint2
  fonts-dejavu-core
)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xdotool trayer xfconf
  pcmanfm pcmanfm-qt caja nemo xfdesktop4 gnome-settings-daemon-common gsettings-desktop-schemas
  xfwm4
  libjpeg-turbo-progs feh hyperfine xwallpaper python3
  webp librsvg2-bin libavif-bin libjxl-tools libheif-examples
  dpkg-dev file man-db desktop-file-utils appstream shared-mime-info
  e2fsprogs mount
  libwayland-dev wayland-protocols sway qt6-wayland
)

want=("${run_pkgs[@]}")
if [ "${1:-run}" = test ]; then
  want+=("${test_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and there is neither root nor sudo to install them: ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
