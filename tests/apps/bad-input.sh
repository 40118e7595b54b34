#!/usr/bin/env bash
# Both programs as a new user meets them, with the inputs people get wrong: each must answer
# with its status and, on an error, one clear line on standard error that starts with the
# program's name; never crash; and leave nothing half-written where the output was to go.
#   bad-input.sh RENDER PLAYER
# A case that runs the player in a real window needs Xvfb; it is skipped without it.
set -uo pipefail

render=$(realpath "$1")
player=$(realpath "$2")
scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
skipped=0
fail() {
  echo "FAIL: $case_name: $*"
  sed 's/^/    stderr: /' "$scratch/err" | head -n 8
  failed=$((failed + 1))
  case_ok=0
}

# Settings for the next case (reset after each): where standard input comes from, where
# standard output goes, and a path that must not exist once the program has failed.
stdin_from=/dev/null
stdout_to=
must_not_exist=
as_nobody=0

no_display=0

# expect STATUS NAME PROGRAM ARGS... : PROGRAM is render or player; STATUS is a number,
# "error" for any status from 1 to 125, or "any" for 0 or an error.
expect() {
  local want=$1 program=$3
  case_name=$2
  shift 3
  local out=${stdout_to:-$scratch/out}
  local name=gnarfelwump-render exe=$render
  [ "$program" = player ] && name=gnarfelwump exe=$player
  local runner=()
  if [ "$as_nobody" = 1 ]; then
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    exe=$nobody_render
  fi
  [ "$no_display" = 1 ] && runner+=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
  "${runner[@]}" "$exe" "$@" <"$stdin_from" >"$out" 2>"$scratch/err"
  local status=$?
  case_ok=1
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:|terminate called|Segmentation fault|core dumped' "$scratch/err"; then
    fail "crashed or broke a sanitizer rule"
  elif [ "$status" -ge 126 ]; then
    fail "ended by a signal or not run at all (status $status)"
  elif [ "$want" = error ] && [ "$status" -eq 0 ]; then
    fail "status 0 where an error was due"
  elif [ "$want" != error ] && [ "$want" != any ] && [ "$status" -ne "$want" ]; then
    fail "status $status, not $want"
  fi
  if [ "$case_ok" = 1 ] && [ "$status" -ne 0 ]; then
    if ! head -n 1 "$scratch/err" | grep -q "^$name: ."; then
      fail "no clear line on standard error starting with '$name: '"
    elif [ "$(wc -l <"$scratch/err")" -gt 2 ]; then
      fail "more than one line and a hint on standard error"
    fi
    if [ -n "$must_not_exist" ] && [ -e "$must_not_exist" ]; then
      fail "left $must_not_exist behind"
    fi
  fi
  [ "$case_ok" = 1 ] && passed=$((passed + 1))
  stdin_from=/dev/null
  stdout_to=
  must_not_exist=
  as_nobody=0
  no_display=0
}

# Keeps runs short: a key at one second ends the run after the ring effect's first pass.
short=(--clock 12:00:00 --key 1)

# --- Arguments -----------------------------------------------------------------------------
expect 2 "render: unknown option" render --frobnicate --timeline
expect 2 "render: unknown short option" render -z --timeline
expect 2 "render: two outputs" render "$scratch/a/" "$scratch/b/" "${short[@]}"
expect 2 "render: nothing to write" render "${short[@]}"
for option in --clock --key --snapshots --scroller-frames; do
  expect 2 "render: $option without its value" render --timeline "$option"
done
for clock in 25:00:00 12:60:00 12:00:60 24:00:00 noon 12:00 12:00:00.5 12:00:00.100 -1:00:00 ' 12:00:00' '12:00:00 ' ''; do
  expect 2 "render: --clock '$clock'" render --timeline --key 1 --clock "$clock"
done
for key in -1 -0.5 1e300 inf nan 1e19 seven; do
  expect 2 "render: --key $key" render --timeline --clock 12:00:00 --key "$key"
done
for frames in -1 -2147483649 99999999999999999999 1.5 many; do
  expect 2 "render: --scroller-frames $frames" render --timeline "${short[@]}" --scroller-frames "$frames"
done
mkdir -p "$scratch/after-key"
expect 0 "render: OUTPUT after a repeatable option" render "${short[@]}" "$scratch/after-key/"
expect 2 "player: unknown option" player --frobnicate
expect 2 "player: an argument it does not take" player extra
expect 2 "player: --clock is the render's" player --clock 12:00:00
expect 0 "player: --help" player --help
expect 0 "player: --version" player --version

# --- Outputs -------------------------------------------------------------------------------
# A missing directory may be made, or refused; either way nothing is left half-done.
must_not_exist=$scratch/missing
expect any "render: snapshots in a missing directory" render "${short[@]}" --snapshots "$scratch/missing/x"
if [ -e "$scratch/missing" ] && [ "$(find "$scratch/missing/x" -name '*.png' | wc -l)" -ne 8 ]; then
  case_name="render: snapshots in a missing directory"
  fail "made the directory but not the eight snapshots"
  passed=$((passed - 1))
fi
must_not_exist=$scratch/missing-frames
expect any "render: frames in a missing directory" render "$scratch/missing-frames/f/" "${short[@]}"
if [ -e "$scratch/missing-frames" ] && [ "$(find "$scratch/missing-frames/f" -name 'frame-*.png' | wc -l)" -lt 1 ]; then
  case_name="render: frames in a missing directory"
  fail "made the directory but no frames"
  passed=$((passed - 1))
fi
: >"$scratch/plain-file"
must_not_exist=$scratch/plain-file/x
expect error "render: snapshots under a plain file" render "${short[@]}" --snapshots "$scratch/plain-file/x"
must_not_exist=$scratch/plain-file/frames
expect error "render: frames under a plain file" render "$scratch/plain-file/frames/" "${short[@]}"

# A read-only directory: root writes anywhere, so as root the program runs as nobody.
mkdir -p "$scratch/read-only"
chmod 555 "$scratch/read-only"
# nobody may not reach the build folder: it runs a copy.
nobody_render=$scratch/render-copy
cp "$render" "$nobody_render"
chmod 755 "$scratch" "$nobody_render"
for target in "--snapshots $scratch/read-only/snaps" "$scratch/read-only/frames/"; do
  read -r -a words <<<"$target"
  must_not_exist=$scratch/read-only/${target##*/read-only/}
  must_not_exist=${must_not_exist%/}
  [ "$(id -u)" -eq 0 ] && as_nobody=1
  expect error "render: ${words[0]##*/} in a read-only directory" render "${words[@]}" "${short[@]}"
done

stdout_to=/dev/full
expect error "render: --timeline to a full device" render "${short[@]}" --timeline
stdout_to=/dev/full
expect error "render: --help to a full device" render --help
stdout_to=/dev/full
expect error "player: --version to a full device" player --version

# Spaces and non-ASCII in paths are only names.
odd="$scratch/snap shots ünïcødé ✓"
expect 0 "render: snapshots path with spaces and non-ASCII" render "${short[@]}" --snapshots "$odd"
if [ "$(find "$odd" -name '*.png' | wc -l)" -ne 8 ]; then
  case_name="render: snapshots path with spaces and non-ASCII"
  fail "not the eight snapshots in '$odd'"
  passed=$((passed - 1))
fi
frames="$scratch/fr ämes \$(touch injected)/"
mkdir -p "$frames"
expect 0 "render: frames path with spaces, non-ASCII and shell syntax" render "$frames" "${short[@]}"
if [ -e injected ] || [ -e "$scratch/injected" ] || [ "$(find "$frames" -name 'frame-*.png' | wc -l)" -lt 1 ]; then
  case_name="render: frames path with spaces, non-ASCII and shell syntax"
  fail "frames missing, or the path was run as a command"
  passed=$((passed - 1))
fi

# --- Standard input ------------------------------------------------------------------------
head -c 65536 /dev/urandom >"$scratch/random.bin"
head -c $((8 * 1024 * 1024)) /dev/urandom >"$scratch/big.bin"
"$render" "${short[@]}" --timeline >"$scratch/timeline-plain" 2>/dev/null </dev/null
stdin_from=$scratch/big.bin
stdout_to=$scratch/timeline-fed
expect 0 "render: megabytes of random standard input" render "${short[@]}" --timeline
if ! cmp -s "$scratch/timeline-plain" "$scratch/timeline-fed"; then
  case_name="render: megabytes of random standard input"
  fail "standard input changed the run: $(diff "$scratch/timeline-plain" "$scratch/timeline-fed" | head -3)"
  passed=$((passed - 1))
fi

# Without a display the player says so and ends with status 1, whatever its input.
for input in /dev/null "$scratch/random.bin" "$scratch/big.bin"; do
  stdin_from=$input
  no_display=1
  expect 1 "player: no display, standard input $(basename "$input")" player
done

# In a real window, random standard input stands in for keys: its first byte ends the run at
# the ring effect's first poll (status 0).
if command -v Xvfb >/dev/null; then
  for n in $(seq 90 99); do [ -e "/tmp/.X$n-lock" ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  for input in random.bin big.bin; do
    stdin_from=$scratch/$input
    DISPLAY=:$n timeout 120 "$player" <"$stdin_from" >/dev/null 2>"$scratch/err-$input" &
    eval "pid_${input%.bin}=$!"
  done
  for input in random.bin big.bin; do
    eval "pid=\$pid_${input%.bin}"
    wait "$pid"
    status=$?
    case_name="player: window, standard input $input"
    cp "$scratch/err-$input" "$scratch/err"
    case_ok=1
    if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:|terminate called' "$scratch/err"; then
      fail "crashed or broke a sanitizer rule"
    elif [ "$status" -ne 0 ]; then
      fail "status $status, not 0"
    fi
    [ "$case_ok" = 1 ] && passed=$((passed + 1))
  done
  stdin_from=/dev/null
else
  echo "SKIP: player in a real window (no Xvfb)"
  skipped=$((skipped + 2))
fi

echo "bad input: $passed passed, $failed failed${skipped:+, $skipped skipped}"
[ "$failed" -eq 0 ]
