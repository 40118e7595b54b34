#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# debian/changelog is CHANGELOG.md made into a Debian changelog, with the maintainer of
# debian/control: fails, showing the difference, while they disagree.   usage: debian-changelog.sh SOURCE_DIR
set -euo pipefail
cd "$1"
made=$(mktemp)
trap 'rm -f "$made"' EXIT
cmake -DIN=CHANGELOG.md -DOUT="$made" -DPACKAGE=gnarfelwump \
  "-DMAINTAINER=$(sed -n 's/^Maintainer: //p' debian/control)" -P packaging/DebianChangelog.cmake
if ! diff -u debian/changelog "$made"; then
  echo "debian/changelog is not CHANGELOG.md's: make it again as debian/README.source says"
  exit 1
fi
