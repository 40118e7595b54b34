#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each for a bounded time, starting from its
# committed seeds in tests/fuzz/corpus/<target>/. The seeds are never changed: what a run adds
# goes to build/fuzz/corpus/<target>/, crashing inputs to build/fuzz/findings/<target>/.
#   FUZZ_SECONDS   seconds per target (default 30)
#   FUZZ_TARGETS   space-separated target names to run (default: all)
# Exits non-zero when any target reports a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
bash scripts/build.sh fuzz >/dev/null

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for exe in build/fuzz/tests/fuzz/fuzz-*; do targets+=("${exe##*/fuzz-}"); done
fi

failed=0
for name in "${targets[@]}"; do
  exe=build/fuzz/tests/fuzz/fuzz-$name
  seeds=tests/fuzz/corpus/$name
  work=build/fuzz/corpus/$name
  findings=build/fuzz/findings/$name
  log=build/fuzz/$name.log
  mkdir -p "$work" "$findings" "$seeds"
  # -close_fd_mask=2: the failure reports' stderr lines are expected; sanitizer reports and
  # libFuzzer's own output still reach the log.
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1; then
    result="no findings"
  else
    result="FINDING (see $log and $findings/)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf 'fuzz %-14s %9s inputs in %s s (%s/s), corpus %d files: %s\n' \
    "$name" "${runs:-?}" "$seconds" "${rate:-?}" "$(find "$work" "$seeds" -type f | wc -l)" "$result"
  if [ "$result" != "no findings" ]; then tail -n 40 "$log"; fi
done
exit $failed
