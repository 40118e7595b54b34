#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that two builds of gnarfelwump-render give the same bytes: the lossless outputs (indexed
# snapshots, native PNG frames, GIF, a constant-rate .mkv) and the timeline, over whole runs on
# clocks spread over the day and night, with keys and with run files. For changes that must not
# change a picture (speed work): run it against a build of the commit before.
#
#   bench/same-pictures.sh [--jobs N] [--quick] BASE_RENDER NEW_RENDER
#
# Prints one line per case, "same" or "DIFFERENT", and exits 1 if any case differs.
set -euo pipefail

jobs=4
quick=0
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    -*) echo "same-pictures.sh: unknown option '$1'" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || { echo "usage: same-pictures.sh [--jobs N] [--quick] BASE_RENDER NEW_RENDER" >&2; exit 2; }
base=$(realpath "$1") new=$(realpath "$2")
for r in "$base" "$new"; do [ -x "$r" ] || { echo "same-pictures.sh: no render at $r" >&2; exit 2; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Run files: modifiers (which end no key wait) in the starfield and the scroller, then a quit;
# a key that ends the scroller.
mkdir -p "$work/runs"
printf 'gnarfelwump-run 1\nclock 04:10:00.00\nkey 50000000000 -\nkey 90000000000 -\nquit 100000000000\n' \
  >"$work/runs/modifiers.run"
printf 'gnarfelwump-run 1\nclock 19:45:30.25\nkey 55000000000 -\nkey 80000000000 20\nquit 80000000000\n' \
  >"$work/runs/scroller-key.run"

clocks=(00:00:00 02:13:07.50 05:59:59.99 08:30:00 12:00:00 14:44:44.44 17:05:01 20:20:20.20 23:59:59.99)
cases=()
for c in "${clocks[@]}"; do
  cases+=("snapshots|--clock $c --timeline --snapshots shots")
  cases+=("native|--clock $c --native frames/")
done
cases+=(
  "snapshots|--clock 12:00:00 --timeline --snapshots shots --scroller-frames 5000"
  "snapshots|--clock 03:03:03 --timeline --snapshots shots --key 4 --key 12 --key 40 --key 75 --key 100"
  "native|--clock 12:00:00 --native frames/ --key 20 --key 61 --key 91.5"
  "native|--clock 12:00:00 --native frames/ --key 50 --key 90"
  "native|--clock 09:41:00 --native frames/ --key 40"
  "native|--clock 18:00:00 --native frames/ --key 25.5"
  "native|--clock 22:10:00 --native frames/ --scroller-frames 4300"
  "native|--clock 07:00:00 --native frames/ --fps 240"
  "native|--replay runs/modifiers.run --native frames/"
  "native|--replay runs/scroller-key.run --native frames/"
  "snapshots|--replay runs/modifiers.run --timeline --snapshots shots"
  "gif|--clock 12:00:00 run.gif"
  "gif|--clock 01:02:03 --key 30 --key 70 run.gif"
)
if [ "$quick" = 0 ]; then
  cases+=(
    "gif|--clock 16:16:16 run.gif"
    "mkv|--clock 12:00:00 --constant-rate --size 320x240 run.mkv"
    "mkv|--clock 21:00:00 --constant-rate --size 320x240 --key 50 run.mkv"
  )
fi

# One case: both renders in folders of their own, then every file's md5 and the timeline compared.
run_case() {
  local index=$1 entry=$2 args
  args=${entry#*|}
  local out
  for side in base new; do
    out=$work/$index/$side
    mkdir -p "$out/frames" "$out/shots"
    ln -s "$work/runs" "$out/runs"
    local render=$base
    [ "$side" = new ] && render=$new
    # shellcheck disable=SC2086
    (cd "$out" && "$render" --quiet $args >timeline.txt 2>err.txt) || { echo "case $index ($args): $side failed: $(cat "$out/err.txt")"; return 1; }
    (cd "$out" && find . -path ./runs -prune -o -type f ! -name err.txt -print0 | sort -z | xargs -0 md5sum) >"$work/$index/$side.md5"
  done
  local files
  files=$(wc -l <"$work/$index/base.md5")
  if cmp -s "$work/$index/base.md5" "$work/$index/new.md5"; then
    echo "same       $files files: $args"
  else
    echo "DIFFERENT  $files files: $args"
    diff "$work/$index/base.md5" "$work/$index/new.md5" | head -n 6
    return 1
  fi
  rm -rf "${work:?}/$index"
}
export -f run_case
export work base new

status=0
for i in "${!cases[@]}"; do printf '%s\0%s\0' "$i" "${cases[$i]}"; done |
  xargs -0 -n 2 -P "$jobs" bash -c 'run_case "$0" "$1"' || status=1
if [ "$status" = 0 ]; then echo "all ${#cases[@]} cases the same"; else echo "some cases differ"; fi
exit "$status"
