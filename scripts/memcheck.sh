#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The whole run rendered to snapshots only, under valgrind's memcheck: any memory error or
# leak fails. The snapshots must also be the very ones a run outside valgrind writes.
#   MEMCHECK_KEYS     --key seconds, space-separated, to end the run early (default: none,
#                     the whole run with the scroller's default 2057 frames, one pass of its text)
#   MEMCHECK_TIMEOUT  seconds valgrind may take (default 900)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default >/dev/null
render=build/default/gnarfelwump-render
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

args=(--clock 12:00:00 --quiet)
for key in ${MEMCHECK_KEYS:-}; do args+=(--key "$key"); done

"$render" "${args[@]}" --snapshots "$out/native"
start=$SECONDS
timeout "${MEMCHECK_TIMEOUT:-900}" valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=definite,indirect,possible --num-callers=40 \
  --suppressions=tests/valgrind-suppressions.supp --log-file="$out/memcheck.log" \
  "$render" "${args[@]}" --snapshots "$out/memcheck" || {
  status=$?
  cat "$out/memcheck.log"
  echo "memcheck: the render under valgrind failed (status $status)"
  exit 1
}
if [ -s "$out/memcheck.log" ]; then
  cat "$out/memcheck.log"
  echo "memcheck: valgrind reported something"
  exit 1
fi
if ! diff -r "$out/native" "$out/memcheck" >/dev/null || [ "$(ls "$out/memcheck" | wc -l)" -ne 8 ]; then
  echo "memcheck: the snapshots under valgrind differ from the native run's"
  exit 1
fi
echo "memcheck: whole run (${args[*]}) clean: no errors, no leaks, same 8 snapshots, $((SECONDS - start)) s under valgrind"
