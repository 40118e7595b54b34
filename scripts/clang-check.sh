#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The core with the other compiler: builds the core test suite with clang 14 with the host's
# extended type and with the software type (the default and software presets' settings, front
# ends left out), runs both suites side by side and checks that snapshot-dump's files equal the
# g++ build's. Needs clang-14 (scripts/install-deps.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++-14 >/dev/null || { echo "clang-check: clang++-14 is missing (clang-14; scripts/install-deps.sh test)" >&2; exit 1; }
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
started=$SECONDS

build() {  # PRESET: configures and builds build/clang-PRESET, its log in $work
  local dir=build/clang-$1 log=$work/$1.log
  { [ -f "$dir/build.ninja" ] || cmake --preset "$1" -B "$dir" -DCMAKE_CXX_COMPILER=clang++-14 -DGNARF_WEB_BUILD= \
      -DGNARF_BUILD_FRONTENDS=OFF -DGNARF_BUILD_BENCH=OFF; } >"$log" 2>&1 &&
    cmake --build "$dir" -j "$(( (jobs + 1) / 2 ))" --target gnarfelwump-core-tests snapshot-dump >>"$log" 2>&1
}
[ -f build/default/build.ninja ] || cmake --preset default >"$work/native.log" 2>&1
cmake --build --preset default --target snapshot-dump >>"$work/native.log" 2>&1 || { cat "$work/native.log" >&2; exit 1; }
build default & d=$!
build software & s=$!
failed=0
wait $d || { tail -n 40 "$work/default.log" >&2; failed=1; }
wait $s || { tail -n 40 "$work/software.log" >&2; failed=1; }
[ $failed -eq 0 ] || { echo "clang-check: BUILD FAILED" >&2; exit 1; }

# The g++ build runs the long differential campaign; here a tenth of it is enough.
for preset in default software; do
  GNARF_DIFFERENTIAL_PAIRS=1250000 build/clang-$preset/tests/gnarfelwump-core-tests --gtest_brief=1 \
    >"$work/$preset.tests.log" 2>&1 &
done
for preset in default software; do
  if ! wait -n; then failed=1; fi
done
mkdir -p "$work/native" "$work/default.dump" "$work/software.dump"
build/default/snapshot-dump "$work/native"
for preset in default software; do
  build/clang-$preset/snapshot-dump "$work/$preset.dump"
  log=$work/$preset.tests.log
  summary=$(grep -E '^\[  PASSED  \]' "$log" || true)
  if [ -z "$summary" ] || grep -q '^\[  FAILED  \]' "$log"; then
    grep -v '^gnarfelwump: ' "$log" | tail -n 30 >&2
    echo "clang $preset: core tests FAILED"
    failed=1
  elif ! diff -r "$work/native" "$work/$preset.dump" >/dev/null; then
    echo "clang $preset: snapshot-dump DIFFERENT from the g++ build's"
    failed=1
  else
    echo "clang $preset: ok: ${summary#*] }, snapshot-dump equal to the g++ build's"
  fi
done
echo "clang-check: $(( SECONDS - started )) s"
exit $failed
