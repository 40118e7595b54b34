#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages Gnarfelwump needs; skips what is already there.
#   install-deps.sh play      what building and playing need
#   install-deps.sh package   that, and what making the Debian package needs
#   install-deps.sh test      all that, and everything the tests need (the default)
# Without dpkg and apt it installs nothing: it names what to get by hand and lets the build go on.
set -euo pipefail

# To build and play. Add a package to the set that needs it, one name a line.
play=(
  g++
  cmake
  ninja-build
  pkg-config
  libsdl2-dev
  libx11-dev
  libpng-dev
  libgif-dev
  libavcodec-dev
  libavformat-dev
  libcli11-dev
  zlib1g-dev
  console-data
)

# To make the Debian package, on top of the play set.
package=(
  dpkg-dev
  file
)

# To test, on top of the play and package sets.
test=(
  git
  ffmpeg
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  xvfb
  xdotool
  libxtst-dev
  fuse3
  python3-fusepy
  wmctrl
  openbox
  x11-apps
  x11-utils
  imagemagick
  time
  valgrind
  clang-14
  libclang-rt-14-dev
  man-db
  desktop-file-utils
  appstream
  lintian
  emscripten
  chromium
  chromium-driver
  firefox-esr
  python3-selenium
  googletest
  g++-aarch64-linux-gnu
  g++-arm-linux-gnueabihf
  g++-i686-linux-gnu
  g++-s390x-linux-gnu
  g++-m68k-linux-gnu
  qemu-user
)

set_name=${1:-test}
case $set_name in
  play) packages=("${play[@]}") ;;
  package) packages=("${play[@]}" "${package[@]}") ;;
  test) packages=("${play[@]}" "${package[@]}" "${test[@]}") ;;
  *)
    echo "usage: install-deps.sh [play|package|test]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  tools=""
  [ "$set_name" = package ] && tools="; for the package also ${package[*]}"
  [ "$set_name" = test ] && tools="; for the package and the tests also what these Debian packages hold: ${package[*]} ${test[*]}"
  echo "install-deps.sh: no dpkg and apt here, so nothing installed; get by hand a C++20 compiler, CMake," \
    "Ninja, pkg-config, SDL2, libX11, libpng, giflib, CLI11, zlib, FFmpeg's libraries and the" \
    "console-data fonts (README, Building elsewhere)$tools"
  exit 0
fi

# The page tests' npm packages (the accessibility engine), as their lock file pins them, in
# tests/web/node_modules; run again whenever the lock file is newer.
npm_tests() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  if [ ! -e "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the page tests' npm packages in $dir/node_modules"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then missing+=("$p"); fi
done
if [ ${#missing[@]} -eq 0 ]; then
  if [ "$set_name" = test ]; then npm_tests; fi
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: not root and no sudo here; as root run: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
if [ "$set_name" = test ]; then npm_tests; fi
