#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages Gnarfelwump needs; skips what is already there.
#   install-deps.sh play      what building and playing need
#   install-deps.sh package   that, and what making the Debian package needs
#   install-deps.sh test      all that, and everything the tests need (the default)
# Without dpkg and apt it installs nothing: it names what to get by hand and lets the build go on.
# The test set also installs the npm packages the browser page bundles (package-lock.json pins
# them) into node_modules, once for each version of the lock file.
set -euo pipefail

npm_packages() {
  [ "$set_name" = test ] || return 0
  if ! command -v npm >/dev/null; then
    echo "install-deps.sh: no npm here, so the npm packages are not installed (npm ci)" >&2
    return 0
  fi
  # In the project's folder, above this script's: the page's packages (the clip encoders), and the
  # page tests' own (the accessibility engine) in tests/web, each as its lock file pins them.
  local top dir
  top=$(cd "$(dirname "$0")/.." && pwd)
  for dir in "$top" "$top/tests/web"; do
    (
      cd "$dir"
      cmp -s package-lock.json node_modules/.gnarfelwump-lock && exit 0
      echo "Installing the npm packages in $dir (npm ci)"
      npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null
      cp package-lock.json node_modules/.gnarfelwump-lock
    )
  done
}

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

# To make the Debian packages (scripts/package.sh: dpkg-buildpackage, which runs the fast tests, and
# lintian for --check), on top of the play set.
package=(
  build-essential  # dpkg-buildpackage checks for it whatever the build needs
  dpkg-dev
  debhelper
  libgtest-dev
  lintian
  file
)

# To test, on top of the play and package sets.
test=(
  git
  ffmpeg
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
  clang-format-14
  clang-tidy-14
  libclang-rt-14-dev
  man-db
  desktop-file-utils
  appstream
  emscripten
  npm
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

missing=()
for p in "${packages[@]}"; do
  # A node installed from elsewhere brings its own npm, which Debian's would conflict with.
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then missing+=("$p"); fi
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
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
npm_packages
