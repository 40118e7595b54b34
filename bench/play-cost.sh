#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Plays the whole run of gnarfelwump under a private Xvfb server and reports what playing costs:
# CPU time against wall time, and peak resident memory. Goal: under 5% of one core, under 150 MB.
#
#   bench/play-cost.sh [--size WxH] [--key-at SECONDS] [--player PATH]
#
# The closing scroller runs until a key comes. Standard input is a pipe, which the run's key
# polls read in place of the keyboard; it stays empty until --key-at seconds after the start
# (default 130, after the scroller's first full pass on any clock), when one byte is written to
# it. A run that has ended by then is not waited for.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1920x1080
key_at=130
player=build/default/gnarfelwump
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --key-at) key_at=$2; shift 2 ;;
    --player) player=$2; shift 2 ;;
    *) echo "play-cost.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "play-cost.sh: --size wants WxH, not '$size'" >&2; exit 2; }
[[ $key_at =~ ^[0-9]+$ ]] || { echo "play-cost.sh: --key-at wants whole seconds, not '$key_at'" >&2; exit 2; }
for tool in Xvfb /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "play-cost.sh: $tool is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$player" ] || { echo "play-cost.sh: no player at $player (build first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid='' player_pid=''
cleanup() {
  for pid in $player_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source tests/support/xvfb.sh
start_xvfb "$size" "$work" || { echo "play-cost.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=$xvfb_display

mkfifo -m 600 "$work/stdin"
exec 4<>"$work/stdin"  # held open for writing, so the pipe stays open and empty

started=$(date +%s.%N)
/usr/bin/time -o "$work/time" -f '%e %U %S %M' "$player" <"$work/stdin" 2>"$work/player.err" &
player_pid=$!
for _ in $(seq $((key_at * 10))); do
  kill -0 "$player_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$player_pid" 2>/dev/null; then printf ' ' >&4; fi
status=0
wait "$player_pid" || status=$?
player_pid=''
ended=$(date +%s.%N)

# The X server's share: it copies every shown picture to its screen.
read -r -a xstat <"/proc/$xvfb_pid/stat"
ticks=$(getconf CLK_TCK)
xvfb_cpu=$(awk -v u="${xstat[13]}" -v s="${xstat[14]}" -v t="$ticks" 'BEGIN { printf "%.2f", (u + s) / t }')

read -r wall user sys peak_kb <"$work/time"
awk -v wall="$wall" -v user="$user" -v sys="$sys" -v kb="$peak_kb" -v x="$xvfb_cpu" -v size="$size" \
    -v status="$status" -v run="$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }')" 'BEGIN {
  cpu = user + sys
  printf "screen %s, exit status %d, run %s s\n", size, status, run
  printf "player CPU %.2f s (user %.2f, sys %.2f) over %.2f s wall: %.2f%% of one core\n", cpu, user, sys, wall, 100 * cpu / wall
  printf "player peak resident memory %.1f MB\n", kb / 1024
  printf "Xvfb CPU over the same run %.2f s: %.2f%% of one core\n", x, 100 * x / wall
}'
if [ -s "$work/player.err" ]; then echo "player said:"; cat "$work/player.err"; fi
