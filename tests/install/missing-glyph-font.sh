#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Configuring with a glyph font missing stops at once, naming the font and the package to install.
#   usage: missing-glyph-font.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fonts"
cp /usr/share/consolefonts/default8x16.psf.gz /usr/share/consolefonts/lat1-08.psf.gz "$work/fonts/"

status=0
cmake -S "$source" -B "$work/build" -G Ninja -DGNARF_CONSOLEFONTS="$work/fonts" \
  -DGNARF_BUILD_TESTS=OFF -DGNARF_BUILD_BENCH=OFF >"$work/out" 2>&1 || status=$?
if [ $status -eq 0 ]; then
  echo "FAIL: configuring without cp865-8x8.psf.gz succeeded"
  exit 1
fi
message=$(tr '\n' ' ' <"$work/out" | tr -s ' ')
for words in "$work/fonts/cp865-8x8.psf.gz is missing" "console-data"; do
  grep -qF "$words" <<<"$message" || { echo "FAIL: the message does not say '$words':"; cat "$work/out"; exit 1; }
done
[ ! -e "$work/build/build.ninja" ] || { echo "FAIL: a build was generated anyway"; exit 1; }
echo "missing glyph font: configuring stops and names it"
