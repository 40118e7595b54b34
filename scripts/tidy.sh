#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# clang-tidy with the checks of .clang-tidy over every source of src/, apps/ and tools/ that the
# default build compiles (its compile_commands.json; run scripts/build.sh default first), as many
# at once as there are cores (JOBS to choose). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=clang-tidy-14
command -v $tidy >/dev/null || { echo "tidy: $tidy is missing (clang-tidy-14; scripts/install-deps.sh test)" >&2; exit 1; }
commands=build/default/compile_commands.json
[ -f $commands ] || { echo "tidy: no $commands: build the default preset first (scripts/build.sh default)" >&2; exit 1; }
root=$PWD
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' $commands | grep -E "^$root/(src|apps|tools)/" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "tidy: $commands names no source of src/, apps/ or tools/" >&2; exit 1; }
started=$(date +%s)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build is GCC's: its warning options clang does not know are no findings.
if printf '%s\0' "${files[@]}" | xargs -0 -n 2 -P "${JOBS:-$(nproc)}" \
     $tidy -p build/default --quiet --extra-arg=-Wno-unknown-warning-option >"$log" 2>&1; then
  echo "tidy: ${#files[@]} sources, no findings ($(($(date +%s) - started)) s)"
else
  # Each finding with the lines clang-tidy shows under it, without its counts of what it hid.
  grep -vE '^([0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.|Suppressed [0-9]+ warnings|Use -header-filter|Error while processing)' "$log"
  echo "tidy: FAIL: $(grep -cE ' (error|warning): ' "$log") findings in $(grep -E ' (error|warning): ' "$log" | cut -d: -f1 | sort -u | wc -l) files"
  exit 1
fi
