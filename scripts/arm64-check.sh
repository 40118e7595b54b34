#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The same pictures on a processor without the 80-bit format: cross-builds snapshot-dump for
# arm64 (long double is quad there, so the software extended type is used), runs it under
# qemu-aarch64 for a table of clock readings, each with the scroller's full pass, and compares
# every snapshot and the timeline byte for byte with the native build's. Needs
# g++-aarch64-linux-gnu and qemu-user (scripts/install-deps.sh test). Exits non-zero on any
# difference.
set -euo pipefail
cd "$(dirname "$0")/.."
clocks=(00:00:00.00 23:59:59.99 12:00:00 09:06:08.00 18:12:16.00 03:17:42.61)

quietly() {  # runs a build step, showing its output only when it fails
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "arm64-check: failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}
[ -f build/default/build.ninja ] || quietly cmake --preset default
quietly cmake --build --preset default --target snapshot-dump
[ -f build/arm64/build.ninja ] || quietly cmake -S . -B build/arm64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DGNARF_BUILD_TESTS=OFF -DGNARF_BUILD_BENCH=OFF -DGNARF_BUILD_FRONTENDS=OFF -DGNARF_BUILD_SNAPSHOT_DUMP=ON
quietly cmake --build build/arm64 --target snapshot-dump
file build/arm64/snapshot-dump | grep -q 'ARM aarch64' || { echo "arm64-check: the cross build is not arm64" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for clock in "${clocks[@]}"; do
  mkdir -p "$work/x86/$clock" "$work/arm64/$clock"
  build/default/snapshot-dump --clock "$clock" "$work/x86/$clock"
  qemu-aarch64 build/arm64/snapshot-dump --clock "$clock" "$work/arm64/$clock" &
done
wait
for clock in "${clocks[@]}"; do
  files=$(find "$work/x86/$clock" -type f | wc -l)
  if [ "$files" -eq 9 ] && diff -r "$work/x86/$clock" "$work/arm64/$clock" >/dev/null; then
    echo "arm64 $clock: all $files files equal"
  else
    echo "arm64 $clock: DIFFERENT ($files files natively)"
    failed=1
  fi
done
exit $failed
