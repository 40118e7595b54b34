#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package from the default build and checks it with lintian (no errors allowed;
# warnings are shown). With --install (what CI does, as root on a machine of its own) it also
# installs the package with apt, runs it, reads its manual page and removes it, and fails unless
# the machine's packages are then exactly what they were before.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default >/dev/null
(cd build/default && rm -f gnarfelwump_*.deb && cpack -G DEB >cpack.log 2>&1) || { cat build/default/cpack.log; exit 1; }
deb=$(ls "$PWD"/build/default/gnarfelwump_*.deb)
echo "package: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends); Recommends: $(dpkg-deb -f "$deb" Recommends)"

lintian_out=$(lintian --allow-root "$deb" 2>&1) || true
[ -n "$lintian_out" ] && echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then
  echo "package: lintian reports errors"
  exit 1
fi
echo "package: lintian: $(grep -c '^E:' <<<"$lintian_out" || true) errors, $(grep -c '^W:' <<<"$lintian_out" || true) warnings"

[ "${1:-}" = --install ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "package: --install is for CI, as root on a machine of its own"
  exit 2
fi
if dpkg-query -W gnarfelwump >/dev/null 2>&1; then
  echo "package: gnarfelwump is installed already; not touching it"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort >"$work/before"
failed=0
fail() { echo "package: FAIL: $*"; failed=1; }

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt install ./$(basename "$deb")"; }
if [ $failed -eq 0 ]; then
  version=$(/usr/bin/gnarfelwump-render --version) || fail "gnarfelwump-render --version: status $?"
  [ "$version" = "gnarfelwump-render $(dpkg-deb -f "$deb" Version)" ] || fail "gnarfelwump-render --version shows '$version'"
  /usr/bin/gnarfelwump-render --clock 12:00:00 --key 1 --size 160x120 --quiet "$work/run.gif" || fail "rendering a GIF: status $?"
  file -b "$work/run.gif" | grep -q '^GIF image data' || fail "the GIF is not one: $(file -b "$work/run.gif")"
  page=$(man -w gnarfelwump 2>&1) || fail "man -w gnarfelwump: $page"
  [ "$page" = /usr/share/man/man6/gnarfelwump.6.gz ] || fail "man -w gnarfelwump gives '$page'"
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq gnarfelwump >>"$work/apt.log" 2>&1 || fail "apt-get purge gnarfelwump"
dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/changed"; then
  fail "the installed packages changed:"
  grep '^[<>]' "$work/changed"
fi
for path in /usr/bin/gnarfelwump /usr/bin/gnarfelwump-render /usr/share/man/man6/gnarfelwump.6.gz /usr/share/doc/gnarfelwump; do
  [ -e "$path" ] && fail "$path is left after removal"
done
[ $failed -eq 0 ] && echo "package: installed, rendered a GIF ($(stat -c %s "$work/run.gif") bytes), found its page, removed cleanly"
exit $failed
