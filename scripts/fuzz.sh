#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets (fuzz preset) and runs them, starting each from its committed
# seeds in tests/fuzz/corpus/<target>/. The seeds are never changed: what a run adds goes to
# build/fuzz/corpus/<target>/, crashing inputs to build/fuzz/findings/<target>/.
# The step takes about the same time on any machine: a fixed total of fuzz seconds is spread
# over the targets, and the cores there are run that many targets side by side, so each target
# gets more seconds on a machine with more cores (never fewer than FUZZ_MIN_SECONDS).
#   FUZZ_TOTAL_SECONDS  how long the step fuzzes in all (default 120)
#   FUZZ_MIN_SECONDS    the fewest seconds any target gets (default 10)
#   FUZZ_SECONDS        seconds per target instead, whatever the cores
#   FUZZ_TARGETS        space-separated target names to run (default: all)
#   FUZZ_JOBS           targets run at once (default: the number of cores)
# Exits non-zero when any target reports a finding, or a named target is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${FUZZ_JOBS:-$(nproc)}
bash scripts/build.sh fuzz >/dev/null

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for exe in build/fuzz/tests/fuzz/fuzz-*; do
    if [ -x "$exe" ]; then targets+=("${exe##*/fuzz-}"); fi
  done
fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "fuzz: no targets in build/fuzz/tests/fuzz" >&2
  exit 1
fi
for name in "${targets[@]}"; do
  if [ ! -x "build/fuzz/tests/fuzz/fuzz-$name" ]; then
    echo "fuzz: there is no target $name" >&2
    exit 1
  fi
done
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le "${#targets[@]}" ] || jobs=${#targets[@]}
if [ -n "${FUZZ_SECONDS:-}" ]; then
  seconds=$FUZZ_SECONDS
else
  # The targets run in rounds of `jobs`; the rounds share the total.
  rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
  seconds=$(( ${FUZZ_TOTAL_SECONDS:-120} / rounds ))
  [ "$seconds" -ge "${FUZZ_MIN_SECONDS:-10}" ] || seconds=${FUZZ_MIN_SECONDS:-10}
fi
echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at once ($(nproc) cores)"

run_target() {
  local name=$1
  local exe=build/fuzz/tests/fuzz/fuzz-$name seeds=tests/fuzz/corpus/$name work=build/fuzz/corpus/$name
  local findings=build/fuzz/findings/$name log=build/fuzz/$name.log result
  mkdir -p "$work" "$findings" "$seeds"
  local start=$SECONDS
  # -close_fd_mask=2: the failure reports' stderr lines are expected; sanitizer reports,
  # findings and libFuzzer's own output still reach the log.
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1; then
    result="no findings"
  else
    result="FINDING (see $log and $findings/)"
  fi
  local runs rate took=$((SECONDS - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf 'fuzz %-14s %9s inputs in %s s (%s/s), corpus %d files: %s\n' \
    "$name" "${runs:-?}" "$took" "${rate:-?}" "$(find "$work" "$seeds" -type f | wc -l)" "$result" \
    >"build/fuzz/$name.summary"
  [ "$result" = "no findings" ]
}

failed=0
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

for name in "${targets[@]}"; do
  cat "build/fuzz/$name.summary"
  if ! grep -q 'no findings' "build/fuzz/$name.summary"; then
    grep -E 'ERROR|SUMMARY|fuzz finding|^    #[0-9]+ ' "build/fuzz/$name.log" | head -n 30
  fi
done
exit $failed
