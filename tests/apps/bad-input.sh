#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Both programs as a new user meets them, with the inputs people get wrong. Each case must end
# with its status and, on an error, one clear line on standard error that starts with the
# program's name (a second line may give a hint); nothing may crash; and an output that could
# not be made must leave nothing behind.
#   bad-input.sh RENDER PLAYER [SECTION]
# runs every section, or only SECTION (one of those listed at the end, each a ctest entry).
# The player's cases in a real window need Xvfb; without it they are skipped.
set -uo pipefail

render=$(realpath "$1")
player=$(realpath "$2")
only=${3:-}
# Whether the programs carry the sanitizers: ctest says so (GNARF_SANITIZED, from the build's
# flags). Run by hand, the render's libraries are read whole first: `ldd | grep -q` under
# pipefail fails whenever grep is done before ldd is, and would take a sanitized build for a
# plain one.
case ${GNARF_SANITIZED:-} in
  0 | 1) sanitized=$GNARF_SANITIZED ;;
  '')
    libraries=$(ldd "$render" 2>/dev/null) || { echo "bad-input.sh: cannot list the libraries of $render" >&2; exit 2; }
    sanitized=0
    case $libraries in *libubsan* | *libasan*) sanitized=1 ;; esac
    ;;
  *) echo "bad-input.sh: GNARF_SANITIZED is '$GNARF_SANITIZED', not 0 or 1" >&2; exit 2 ;;
esac
scratch=$(mktemp -d)
source "$(dirname "$0")/../support/xvfb.sh"
xvfb_pid=
mounts=()
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  local m
  for m in "${mounts[@]}"; do fusermount -u "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; done
  chmod -R u+w "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Cases that fail today, each reported to the owner of that program. They still run and are
# shown and counted; one that passes says so, to be taken off the list.
known_failures=(
)
is_known() {
  local k
  for k in "${known_failures[@]}"; do [ "$k" = "$1" ] && return 0; done
  return 1
}

passed=0
failed=0
known=0
skipped=0
case_name=
case_ok=1
fail() {
  if [ "$case_ok" = 1 ]; then
    if is_known "$case_name"; then
      known=$((known + 1))
      echo "KNOWN FAILURE: $case_name: $*"
    else
      failed=$((failed + 1))
      echo "FAIL: $case_name: $*"
    fi
    sed 's/^/    stderr: /' "$scratch/err" | head -n 6
  fi
  case_ok=0
}

# judge WANT STATUS PROGRAM-NAME: the checks every case makes on its status and standard error
# ($scratch/err). WANT is a status, "error" (1 to 125) or "any" (0 or an error).
judge() {
  local want=$1 status=$2 name=$3
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:|terminate called|Segmentation fault|core dumped' "$scratch/err"; then
    fail "crashed or broke a sanitizer rule"
  elif [ "$status" -ge 126 ]; then
    fail "killed by a signal, timed out or not run (status $status)"
  elif [ "$want" = error ] && [ "$status" -eq 0 ]; then
    fail "status 0 where an error was due"
  elif [ "$want" != error ] && [ "$want" != any ] && [ "$status" -ne "$want" ]; then
    fail "status $status, not $want"
  elif [ "$status" -ne 0 ]; then
    if ! head -n 1 "$scratch/err" | grep -q "^$name: ."; then
      fail "no clear line on standard error starting with '$name: '"
    elif [ "$(wc -l <"$scratch/err")" -gt 2 ]; then
      fail "more than one line and a hint on standard error"
    fi
  fi
}

# Settings for the next case, reset after it: standard input and output, a path that must not
# exist once the program has failed, a file or folder that must be the same afterwards
# (hidden files included), running as nobody, running without a display, and a command that
# checks what a successful run made (it calls fail).
reset_settings() {
  stdin_from=/dev/null
  stdout_to=$scratch/out
  must_not_exist=
  must_be_empty=
  must_say=
  must_keep=
  time_limit=
  fd_limit=
  as_nobody=0
  no_display=0
  then_check=
}
reset_settings

# expect WANT NAME PROGRAM ARGS... : PROGRAM is render or player.
expect() {
  local want=$1 program=$3
  case_name=$2
  case_ok=1
  shift 3
  local name=gnarfelwump-render exe=$render
  if [ "$program" = player ]; then name=gnarfelwump exe=$player; fi
  local runner=()
  if [ "$as_nobody" = 1 ]; then runner=(setpriv --reuid=65534 --regid=65534 --clear-groups --); exe=$nobody_render; fi
  if [ "$no_display" = 1 ]; then runner+=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER); fi
  if [ -n "$time_limit" ]; then runner=(timeout -s KILL "$time_limit" "${runner[@]}"); fi
  if [ -n "$fd_limit" ]; then runner=(prlimit "--nofile=$fd_limit" -- "${runner[@]}"); fi
  local kept=
  [ -n "$must_keep" ] && kept=$(contents "$must_keep")
  "${runner[@]}" "$exe" "$@" <"$stdin_from" >"$stdout_to" 2>"$scratch/err"
  local status=$?
  judge "$want" "$status" "$name"
  if [ "$case_ok" = 1 ] && [ "$status" -ne 0 ] && [ -n "$must_not_exist" ] && [ -e "$must_not_exist" ]; then
    fail "left $must_not_exist behind"
  fi
  if [ "$case_ok" = 1 ] && [ "$status" -ne 0 ] && [ -n "$must_say" ] && ! grep -qF -- "$must_say" "$scratch/err"; then
    fail "no line saying '$must_say'"
  fi
  if [ "$case_ok" = 1 ] && [ "$status" -ne 0 ] && [ -n "$must_be_empty" ] && [ -n "$(ls -A "$must_be_empty")" ]; then
    fail "left $(ls -A "$must_be_empty" | head -n 1) in $must_be_empty"
  fi
  if [ "$case_ok" = 1 ] && [ -n "$must_keep" ] && [ "$(contents "$must_keep")" != "$kept" ]; then
    fail "changed $must_keep"
  fi
  if [ "$case_ok" = 1 ] && [ "$status" -eq 0 ] && [ -n "$then_check" ]; then eval "$then_check"; fi
  count_case
  reset_settings
}

count_case() {
  if [ "$case_ok" = 1 ]; then
    passed=$((passed + 1))
    if is_known "$case_name"; then echo "NOW PASSES, take it off the known failures: $case_name"; fi
  fi
}

# contents PATH: a digest of every name, mode, owner and byte under PATH (a file or a folder).
contents() {
  (cd "$(dirname "$1")" && find "$(basename "$1")" -printf '%p %M %u %g %s\n' | LC_ALL=C sort &&
    find "$(basename "$1")" -type f -exec md5sum {} + | LC_ALL=C sort) 2>&1 | md5sum
}

# files_in DIR PATTERN: how many files named PATTERN DIR holds.
files_in() { find "$1" -name "$2" 2>/dev/null | wc -l; }

# Runs stay short: a key at one second ends the program after the ring effect's first pass.
short=(--clock 12:00:00 --key 1)
# same_snapshots DIR: DIR holds the snapshots of that run, made once in a plain place.
same_snapshots() {
  [ -d "$scratch/plain-snapshots" ] ||
    "$render" "${short[@]}" --snapshots "$scratch/plain-snapshots" </dev/null >/dev/null 2>&1
  [ -n "$(ls "$scratch/plain-snapshots")" ] && diff -r "$scratch/plain-snapshots" "$1" >/dev/null
}

# Root may write anywhere, so cases that need a place the render cannot write run it as nobody
# when the table runs as root, from a copy that nobody can reach.
nobody_render=$scratch/render-copy
cp "$render" "$nobody_render"
chmod 755 "$scratch" "$nobody_render"
as_root=0
[ "$(id -u)" -eq 0 ] && as_root=1

# small_disk NAME SIZE: a tmpfs of that size (root only), its path in $disk.
small_disk() {
  disk=$scratch/disk-$1
  mkdir -p "$disk"
  mount -t tmpfs -o "size=$2,mode=755" tmpfs "$disk" 2>/dev/null || { rmdir "$disk"; return 1; }
  mounts+=("$disk")
}

# Small pictures, and a closing scroller that runs until the render is stopped (a watchdog
# ends it after 60 s should a signal go unheard).
long_run=(--clock 12:00:00 --quiet --size 160x120 --fps 10 --scroller-frames 1000000)

# start_render NAME ARGS...: a render in the background in a folder of its own ($place), its
# status to come from `wait $pid`.
start_render() {
  place=$scratch/run-$1
  shift
  mkdir -p "$place"
  # A background job of a script starts with SIGINT and SIGQUIT ignored, and the render keeps
  # what it was started with ignored: these cases want every signal as a terminal sends it.
  env --default-signal "$render" "$@" </dev/null >/dev/null 2>"$scratch/err" &
  pid=$!
  (sleep 60 && kill -s KILL "$pid") 2>/dev/null &
  watchdog=$!
}
# end_render: waits for it; its status in $status.
end_render() {
  wait "$pid" 2>/dev/null
  status=$?
  kill "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
}
# until_exists PATTERN: waits (up to 20 s) until a file matching PATTERN exists.
until_exists() {
  local i
  for i in $(seq 400); do
    compgen -G "$1" >/dev/null && return 0
    sleep 0.05
  done
  return 1
}
# staged OUTPUT: the pattern of the temporary a render to $place/OUTPUT writes.
staged() {
  case $1 in
    */) echo "$place/${1%/}/.gnarfelwump-frames-??????" ;;
    *) echo "$place/.$1.gnarfelwump-??????" ;;
  esac
}
# no_process_in PLACE: no process (an encoder) still runs with PLACE in its command line.
no_process_in() {
  local i f arg found
  for i in $(seq 40); do
    found=0
    for f in /proc/[0-9]*/cmdline; do
      while IFS= read -r -d '' arg; do
        if [[ $arg == *"$1"* ]]; then found=1; fi
      done 2>/dev/null <"$f"
    done
    [ "$found" = 0 ] && return 0
    sleep 0.05
  done
  return 1
}
# check_stopped SIGNAL STATUS OUTPUT: a render stopped by SIGNAL.
check_stopped() {
  local signal=$1 status=$2 output=$3
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:|terminate called' "$scratch/err"; then
    fail "crashed or broke a sanitizer rule"
  elif [ "$status" -ne $((128 + $(kill -l "$signal"))) ]; then
    fail "status $status, not 128 + SIG$signal"
  elif [ "$(cat "$scratch/err")" != "gnarfelwump-render: interrupted by SIG$signal; nothing was written" ]; then
    fail "not the one line that names the signal"
  elif [ -n "$(ls -A "$place")" ]; then
    fail "left $(ls -A "$place" | head -n 1)"
  elif ! no_process_in "$place"; then
    fail "the encoder goes on"
  fi
}

# --- Arguments ---------------------------------------------------------------------------
section_arguments() {
  expect 2 "render: unknown option" render --frobnicate --timeline
  expect 2 "render: unknown short option" render -z --timeline
  expect 2 "render: two outputs" render "$scratch/a/" "$scratch/b/" "${short[@]}"
  expect 2 "render: nothing to write" render "${short[@]}"
  printf 'gnarfelwump-run 1\nclock 12:00:00.00\nkey 5000000000 2\nend 6000000000\n' >"$scratch/damaged.run"
  must_not_exist=$scratch/replayed.gif
  expect 2 "render: --replay of a damaged run file" render --replay "$scratch/damaged.run" "$scratch/replayed.gif"
  expect 2 "render: --replay with --key" render --replay "$scratch/damaged.run" --key 3 --timeline
  for option in --clock --key --snapshots --scroller-frames; do
    expect 2 "render: $option without its value" render --timeline "$option"
  done
  # An empty value after '=' is a mistake, never a reason to take the next argument.
  must_not_exist=$scratch/empty.gif
  expect 2 "render: --snapshots= before an output" render "${short[@]}" --snapshots= "$scratch/empty.gif"
  expect 2 "render: --key= before a number" render --timeline --clock 12:00:00 --key= 1
  expect 2 "render: --clock= before a time" render --timeline --key 1 --clock= 12:00:00
  for clock in 25:00:00 12:60:00 12:00:60 24:00:00 noon 12:00 12:00:00. 12:00:00,5 12:00:00.100 -1:00:00 ' 12:00:00' '12:00:00 ' ''; do
    expect 2 "render: --clock '$clock'" render --timeline --key 1 --clock "$clock"
  done
  for key in -1 -0.5 1e300 inf nan 1e19 seven; do
    expect 2 "render: --key $key" render --timeline --clock 12:00:00 --key "$key"
  done
  for frames in -1 -2147483649 99999999999999999999 1.5 many; do
    expect 2 "render: --scroller-frames $frames" render --timeline "${short[@]}" --scroller-frames "$frames"
  done
  mkdir -p "$scratch/after-key"
  then_check='[ "$(files_in "$scratch/after-key" "frame-*.png")" -ge 1 ] || fail "no frames"'
  expect 0 "render: OUTPUT after a repeatable option" render "${short[@]}" "$scratch/after-key/"
  expect 2 "player: unknown option" player --frobnicate
  expect 2 "player: an argument it does not take" player extra
  expect 2 "player: a --clock out of range" player --clock 25:00:00
  expect 2 "player: --replay of a missing file" player --replay "$scratch/missing.run"
  expect 2 "player: --record onto a device, which exists" player --record /dev/full
  must_say="cannot write the run file /dev/full: it is not a regular file"
  expect 1 "player: --record --force onto a device" player --record /dev/full --force
  # A name that cannot be a run file is refused before the run, which would otherwise play whole
  # into ./.recording first (with no display, nothing but the refusal comes first).
  mkdir -p "$scratch/record-names/folder"
  cd "$scratch/record-names" || exit 2
  for name in "" folder folder/; do
    no_display=1
    must_keep=$scratch/record-names
    must_say="cannot write the run file${name:+ $name}: "
    expect 1 "player: --record '$name'" player --keyboard --record "$name" --force
  done
  cd - >/dev/null || exit 2
  expect 0 "player: --help" player --help
  expect 0 "player: --version" player --version
}

# --- Outputs -----------------------------------------------------------------------------
section_outputs() {
  # A missing directory may be made or refused; either way nothing is left half-done.
  must_not_exist=$scratch/missing
  then_check='same_snapshots "$scratch/missing/x" || fail "not the snapshots of the same run elsewhere"'
  expect any "render: snapshots in a missing directory" render "${short[@]}" --snapshots "$scratch/missing/x"
  must_not_exist=$scratch/missing-frames
  then_check='[ "$(files_in "$scratch/missing-frames/f" "frame-*.png")" -ge 1 ] || fail "no frames"'
  expect any "render: frames in a missing directory" render "$scratch/missing-frames/f/" "${short[@]}"
  must_not_exist=$scratch/missing-gif
  then_check='[ -s "$scratch/missing-gif/run.gif" ] || fail "no GIF"'
  expect any "render: GIF in a missing directory" render "$scratch/missing-gif/run.gif" "${short[@]}"

  : >"$scratch/plain-file"
  expect error "render: snapshots under a plain file" render "${short[@]}" --snapshots "$scratch/plain-file/x"
  expect error "render: frames under a plain file" render "$scratch/plain-file/frames/" "${short[@]}"

  # A read-only directory (as root, the render runs as nobody).
  mkdir -p "$scratch/read-only"
  chmod 555 "$scratch/read-only"
  as_nobody=$as_root
  must_not_exist=$scratch/read-only/snaps
  expect error "render: snapshots in a read-only directory" render --snapshots "$scratch/read-only/snaps" "${short[@]}"
  as_nobody=$as_root
  must_not_exist=$scratch/read-only/frames
  expect error "render: frames in a read-only directory" render "$scratch/read-only/frames/" "${short[@]}"

  as_nobody=$as_root
  must_not_exist=$scratch/read-only/run.gif
  expect error "render: GIF in a read-only directory" render "$scratch/read-only/run.gif" "${short[@]}"
  as_nobody=$as_root
  must_not_exist=$scratch/read-only/run.mkv
  expect error "render: video in a read-only directory" render "$scratch/read-only/run.mkv" "${short[@]}"

  # A device that is always full.
  stdout_to=/dev/full
  expect error "render: --timeline to a full device" render "${short[@]}" --timeline
  stdout_to=/dev/full
  expect error "render: --help to a full device" render --help
  stdout_to=/dev/full
  expect error "render: --version to a full device" render --version
  stdout_to=/dev/full
  expect error "player: --version to a full device" player --version

  # Small disks: every output that does not fit fails with one line and leaves the disk empty.
  if [ "$as_root" = 1 ] && small_disk probe 8k; then
    umount "$disk" && rmdir "$disk"
    for output in x.mp4:16k x.mkv:64k x.webm:16k x.avi:64k x.gif:8k frames/:200k; do
      name=${output%%:*}
      small_disk "${name%/}" "${output#*:}"
      must_be_empty=$disk
      size=()
      case $name in x.gif | frames/) ;; *) size=(--size 320x240) ;; esac
      expect error "render: $name on a full disk" render "${short[@]}" "${size[@]}" --quiet "$disk/$name"
    done
    small_disk snapshots 8k
    must_be_empty=$disk
    expect error "render: snapshots on a full disk" render "${short[@]}" --snapshots "$disk/s"

  else
    echo "SKIP: small disks (needs root and tmpfs)"
    skipped=$((skipped + 1))
  fi

  # Spaces, non-ASCII and shell syntax in paths are only names.
  odd="$scratch/snap shots ünïcødé ✓"
  then_check='same_snapshots "$odd" || fail "not the snapshots of the same run elsewhere"'
  expect 0 "render: snapshots path with spaces and non-ASCII" render "${short[@]}" --snapshots "$odd"
  frames="$scratch/fr ämes \$(touch injected) ;"
  mkdir -p "$frames"
  then_check='[ "$(files_in "$frames" "frame-*.png")" -ge 1 ] && [ ! -e injected ] && [ ! -e "$scratch/injected" ] || fail "no frames, or the path ran as a command"'
  expect 0 "render: frames path with spaces, non-ASCII and shell syntax" render "$frames/" "${short[@]}"

  "$render" "$scratch/plain.gif" "${short[@]}" --quiet </dev/null >/dev/null 2>&1
  odd_gif="$scratch/ünï cødé \$(touch injected).gif"
  then_check='cmp -s "$scratch/plain.gif" "$odd_gif" || fail "not the GIF of the same run elsewhere"'
  expect 0 "render: GIF path with spaces, non-ASCII and shell syntax" render "$odd_gif" "${short[@]}"

  # A limit on threads (as container runtimes set): a thread that cannot start is one line,
  # status 1, nothing left. Under nobody when root, whose limits the kernel does not apply. One
  # process and no thread besides: the render starts fewer threads on fewer cores, and on two a
  # larger limit let it through.
  for output in frames/ x.mp4 x.webm; do
    case_name="render: $output under a limit of 1 process"
    case_ok=1
    local place=$scratch/threads-${output%/} runner=() exe=$render
    mkdir -p "$place"
    chmod 777 "$place"
    if [ "$as_root" = 1 ]; then runner=(setpriv --reuid=65534 --regid=65534 --clear-groups --); exe=$nobody_render; fi
    # LeakSanitizer checks at exit from a thread of its own, which the limit does not allow.
    prlimit --nproc=1 env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${runner[@]}" "$exe" \
      "${short[@]}" --size 320x240 --quiet "$place/$output" \
      </dev/null >/dev/null 2>"$scratch/err"
    status=$?
    judge 1 "$status" gnarfelwump-render
    [ "$case_ok" = 1 ] && [ -n "$(ls -A "$place")" ] && fail "left $(ls -A "$place" | head -n 1)"
    count_case
  done
}

# --- Signals, locks and a stopped render ---------------------------------------------------
section_signals() {
  # Every signal that ends a program by default, at a random moment, into each kind of output.
  outputs=(x.gif frames/ x.mp4 x.mkv x.webm x.avi)
  i=0
  for signal in INT TERM HUP QUIT ALRM USR1 USR2 PIPE XFSZ INT TERM; do
    output=${outputs[$((i % ${#outputs[@]}))]}
    moment=0.$((RANDOM % 6))
    case_name="render: SIG$signal ${moment} s into $output"
    case_ok=1
    start_render "signal-$i" "${long_run[@]}" "$scratch/run-signal-$i/$output"
    i=$((i + 1))
    # The moment counts from the output's start (loading the program's libraries can take longer
    # than the moment, and a signal before main can only have its default effect).
    until_exists "$(staged "$output")"
    sleep "$moment"
    kill -s "$signal" "$pid"
    end_render
    check_stopped "$signal" "$status" "$output"
    count_case
  done

  # Killed outright: the encoder dies with the render, and the next render to the same output
  # removes what the killed one left.
  kill_outputs=(frames/ x.gif x.mp4 x.mkv)
  for output in "${kill_outputs[@]}"; do
    case_name="render: SIGKILL into $output, then a render to the same output"
    case_ok=1
    start_render "kill-${output%/}" "${long_run[@]}" "$scratch/run-kill-${output%/}/$output"
    until_exists "$(staged "$output")"
    sleep 0.2
    kill -s KILL "$pid"
    end_render
    if [ -z "$(ls -A "$place")" ] && [ "$output" != x.gif ]; then
      fail "the killed render left nothing to clean up: not a test"
    elif ! no_process_in "$place"; then
      fail "the encoder outlived the render"
    else
      "$render" "${short[@]}" --size 160x120 --quiet "$place/$output" </dev/null >/dev/null 2>"$scratch/err"
      status=$?
      if [ "$status" -ne 0 ]; then
        fail "the next render failed (status $status)"
      elif [ "$(ls -A "$place")" != "${output%/}" ] || [ -n "$(find "$place/${output%/}" -name '.*')" ]; then
        fail "temporaries left: $(find "$place" -name '.*' | head -n 1)"
      fi
    fi
    count_case
  done

  # An existing output is replaced only whole: stopped halfway (a signal, or killed outright),
  # the earlier file stays as it was, byte for byte; a render that ends replaces it.
  for signal in TERM KILL; do
    for output in x.gif x.mkv; do
      case_name="render: SIG$signal halfway over an existing $output"
      case_ok=1
      mkdir -p "$scratch/over-$signal"
      "$render" --clock 13:00:00 "${short[@]:2}" --size 160x120 --quiet "$scratch/over-$signal/$output" </dev/null >/dev/null 2>&1
      cp "$scratch/over-$signal/$output" "$scratch/over-$signal/earlier"
      start_render "over-$signal-$output" "${long_run[@]}" "$scratch/over-$signal/$output"
      until_exists "$scratch/over-$signal/.$output.gnarfelwump-??????"
      sleep 0.3
      kill -s "$signal" "$pid"
      end_render
      cmp -s "$scratch/over-$signal/$output" "$scratch/over-$signal/earlier" || fail "the earlier $output changed"
      "$render" "${short[@]}" --size 160x120 --quiet "$scratch/over-$signal/$output" </dev/null >/dev/null 2>"$scratch/err"
      [ "$case_ok" = 1 ] && cmp -s "$scratch/over-$signal/$output" "$scratch/over-$signal/earlier" && fail "a whole render did not replace it"
      rm -f "$scratch/over-$signal/earlier"
      count_case
    done
  done

  # Two renders to one output: the second is refused at once and disturbs nothing.
  for output in frames/ x.gif; do
    case_name="render: a second render to $output while one writes it"
    case_ok=1
    start_render "two-${output%/}" "${long_run[@]}" "$scratch/run-two-${output%/}/$output"
    first=$pid
    until_exists "$(staged "$output")"
    "$render" "${short[@]}" --quiet "$place/$output" </dev/null >/dev/null 2>"$scratch/err2"
    second_status=$?
    kill -s TERM "$first"
    end_render
    first_status=$status
    status=$second_status
    cp "$scratch/err2" "$scratch/err"
    target=$place/$output
    if [ "$status" -ne 1 ]; then
      fail "the second render ended with status $status, not 1"
    elif [ "$(cat "$scratch/err2")" != "gnarfelwump-render: '${target%/}' is being written by another render" ]; then
      fail "not the one line that says so"
    elif [ "$first_status" -ne $((128 + 15)) ] || [ -n "$(ls -A "$place")" ]; then
      fail "the first render was disturbed (status $first_status) or left something"
    fi
    count_case
  done
  # Two at once into a missing folder: each ends well or is refused, and the folder holds one
  # whole run.
  case_name="render: two renders at once into a missing frames folder"
  case_ok=1
  "$render" "${short[@]}" --size 160x120 --quiet "$scratch/solo/" </dev/null >/dev/null 2>&1
  solo=$(files_in "$scratch/solo" "frame-*.png")
  both=$scratch/both/frames
  mkdir -p "$scratch/both"
  "$render" "${short[@]}" --size 160x120 --quiet "$both/" </dev/null >/dev/null 2>"$scratch/err-a" &
  a=$!
  "$render" "${short[@]}" --size 160x120 --quiet "$both/" </dev/null >/dev/null 2>"$scratch/err-b" &
  b=$!
  wait "$a"; status_a=$?
  wait "$b"; status_b=$?
  cat "$scratch/err-a" "$scratch/err-b" >"$scratch/err"
  for s in "$status_a:$scratch/err-a" "$status_b:$scratch/err-b"; do
    if [ "${s%%:*}" -ne 0 ] && ! grep -q "is being written by another render" "${s#*:}"; then fail "status ${s%%:*}"; fi
  done
  if [ "$(files_in "$both" "frame-*.png")" -ne "$solo" ] || [ -n "$(find "$both" -name '.*')" ] || ! diff -r "$scratch/solo" "$both" >/dev/null; then
    fail "the folder does not hold one whole run"
  fi
  count_case

  # A render stopped with everything it started (SIGSTOP to its session, as a freezer or a
  # suspended laptop stops a job) and continued is no failure: nothing in it counts time it did
  # not run (the stall limit that earlier renders read from GNARFELWUMP_RENDER_STALL_SECONDS is
  # set, and must do nothing).
  for output in x.mp4 x.webm; do
    case_name="render: stopped for 2 s while writing $output, then continued"
    case_ok=1
    place=$scratch/run-frozen-${output%/}
    mkdir -p "$place"
    GNARFELWUMP_RENDER_STALL_SECONDS=0.5 setsid "$render" "${short[@]}" --fps 240 --quiet "$place/$output" \
      </dev/null >/dev/null 2>"$scratch/err" &
    pid=$!
    until_exists "$(staged "$output")"
    sleep 0.5
    local frozen state
    frozen=$(ps -o pid= -s "$pid")
    kill -s STOP $frozen
    sleep 2
    state=$(ps -o stat= -p "$pid")
    kill -s CONT $frozen
    wait "$pid"
    status=$?
    if [[ $state != T* ]]; then
      echo "SKIP: $case_name (the render had ended before it was stopped)"
      skipped=$((skipped + 1))
      continue
    fi
    judge 0 "$status" gnarfelwump-render
    [ "$case_ok" = 1 ] && [ ! -e "$place/$output" ] && fail "no output"
    count_case
  done
}

# --- Clear messages ----------------------------------------------------------------------
section_messages() {
  mkdir -p "$scratch/said"
  # A timeline that fails after the pictures were written says they were.
  stdout_to=/dev/full
  must_say="; '$scratch/said/t.gif' and the snapshots in '$scratch/said/ts' were written"
  expect 1 "render: a timeline that fails after the pictures" render "${short[@]}" --quiet --timeline \
    --snapshots "$scratch/said/ts" "$scratch/said/t.gif"
  stdout_to=/dev/full
  must_say="; the snapshots in '$scratch/said/only-s' were written"
  expect 1 "render: a timeline that fails after the snapshots" render "${short[@]}" --timeline --snapshots "$scratch/said/only-s"
  # --crf says why each output it does not fit has none.
  for c in "x.gif|a GIF keeps the palette's exact colours" "x.mkv|.mkv is lossless" "x.avi|.avi has one quality" \
    "fr/|PNG frames are lossless"; do
    must_not_exist=$scratch/said/crf-${c%%|*}
    must_say="--crf is for .mp4 and .webm (${c#*|})"
    expect 2 "render: --crf with ${c%%|*}" render "${short[@]}" --crf 20 "$scratch/said/crf-${c%%|*}"
  done
  # A run file that does not describe its run prints no timeline before it is refused.
  printf 'gnarfelwump-run 1\nclock 12:00:00.00\nkey 1000000000 20\nend 40000000000\n' >"$scratch/said/wrong-end.run"
  stdout_to=$scratch/said/wrong-end.timeline
  must_say="wrong-end.run, line 4: the run ended by itself at"
  expect 2 "render: --timeline of a refused --replay" render --replay "$scratch/said/wrong-end.run" --timeline
  [ -s "$scratch/said/wrong-end.timeline" ] && { case_name="render: --timeline of a refused --replay prints nothing"; case_ok=1; fail "printed $(wc -l <"$scratch/said/wrong-end.timeline") lines"; }
  # Sizes an encoder cannot take are refused before anything starts.
  must_not_exist=$scratch/said/tiny.mkv
  must_say="--size 4x4 is smaller than the encoder of $scratch/said/tiny.mkv takes: at least 6x4"
  expect 2 "render: --size below the encoder's smallest" render "${short[@]}" --size 4x4 "$scratch/said/tiny.mkv"
  must_not_exist=$scratch/said/huge.mp4
  must_say="--size 8192x8192 is too large for video: at most 12582912 pixels"
  expect 2 "render: --size above what video may take" render "${short[@]}" --size 8192x8192 "$scratch/said/huge.mp4"
  # Out of memory, and a file-size limit.
  must_be_empty=$scratch/said/oom
  mkdir -p "$must_be_empty"
  must_say="out of memory: a 8192x8192 frame takes 202 MB as RGB"
  if (ulimit -v 600000 && "$render" --version >/dev/null 2>&1); then
    ( ulimit -v 600000 && expect 1 "render: a large --size under a memory limit" render "${short[@]}" --quiet --size 8192x8192 "$must_be_empty/f/" ) |
      tee "$scratch/said/oom.log"
    grep -q '^FAIL' "$scratch/said/oom.log" && failed=$((failed + 1)) || passed=$((passed + 1))
  else
    echo "SKIP: a memory limit (this build cannot start under one: a sanitizer's)"
    skipped=$((skipped + 1))
  fi
  reset_settings
  mkdir -p "$scratch/said/fsize"
  case_name="render: a file-size limit (SIGXFSZ) while writing a GIF"
  case_ok=1
  ( ulimit -f 100 && exec "$render" --clock 12:00:00 --quiet "$scratch/said/fsize/x.gif" ) </dev/null 2>"$scratch/err"
  status=$?
  [ "$status" -eq $((128 + $(kill -l XFSZ))) ] || fail "status $status"
  grep -q "^gnarfelwump-render: interrupted by SIGXFSZ: cannot write '$scratch/said/fsize/x.gif'" "$scratch/err" || fail "not the line"
  [ -z "$(ls -A "$scratch/said/fsize")" ] || fail "left $(ls -A "$scratch/said/fsize")"
  count_case
  # Links: a link to a file is followed and stays; a link to nothing is refused in one line.
  mkdir -p "$scratch/said/links/real"
  : >"$scratch/said/links/real/old.gif"
  chmod 640 "$scratch/said/links/real/old.gif"
  ln -s real/old.gif "$scratch/said/links/run.gif"
  then_check='[ -L "$scratch/said/links/run.gif" ] && [ -s "$scratch/said/links/real/old.gif" ] &&
    [ "$(stat -c %a "$scratch/said/links/real/old.gif")" = 640 ] || fail "the link or the permissions did not stay"'
  expect 0 "render: a GIF through a symbolic link" render "${short[@]}" --quiet "$scratch/said/links/run.gif"
  ln -s nowhere "$scratch/said/links/frames"
  must_say="cannot write into '$scratch/said/links/frames': it is a symbolic link to 'nowhere', which does not exist"
  expect 1 "render: frames into a dangling symbolic link" render "${short[@]}" --quiet "$scratch/said/links/frames/"
}

# --- Standard input ----------------------------------------------------------------------
section_stdin() {
  head -c 65536 /dev/urandom >"$scratch/random.bin"
  head -c $((8 * 1024 * 1024)) /dev/urandom >"$scratch/big.bin"
  "$render" "${short[@]}" --timeline >"$scratch/timeline-plain" 2>/dev/null </dev/null
  # The render takes keys only from its arguments.
  stdin_from=$scratch/big.bin
  stdout_to=$scratch/timeline-fed
  then_check='cmp -s "$scratch/timeline-plain" "$scratch/timeline-fed" || fail "standard input changed the run"'
  expect 0 "render: megabytes of random standard input" render "${short[@]}" --timeline

  # Without a display the player says so and ends with status 1, whatever its input.
  for input in /dev/null "$scratch/random.bin" "$scratch/big.bin"; do
    stdin_from=$input
    no_display=1
    expect 1 "player: no display, standard input $(basename "$input")" player
  done

  # In a real window redirected input stands in for keys: its first byte ends the program at the
  # ring effect's first poll, with status 0. Both inputs run at once, in real time.
  if command -v Xvfb >/dev/null; then
    if ! start_xvfb 1024x768 "$scratch"; then
      echo "FAIL: Xvfb did not start"
      sed 's/^/    xvfb: /' "$scratch/xvfb.log" | head -n 6
      failed=$((failed + 1))
    fi
    pids=()
    for input in random.bin big.bin; do
      DISPLAY=$xvfb_display timeout 120 "$player" <"$scratch/$input" >/dev/null 2>"$scratch/err-$input" &
      pids+=($!)
    done
    i=0
    for input in random.bin big.bin; do
      wait "${pids[$i]}"
      status=$?
      i=$((i + 1))
      case_name="player: in a window, standard input $input"
      case_ok=1
      cp "$scratch/err-$input" "$scratch/err"
      judge 0 "$status" gnarfelwump
      count_case
    done
    # Keys read from standard input cannot be read twice: a move in time is set aside, and the
    # title says so. Its end of input ends the run.
    case_name="player: a move in time with keys from standard input"
    case_ok=1
    mkfifo "$scratch/keys.fifo"
    DISPLAY=$xvfb_display timeout 60 "$player" --window <"$scratch/keys.fifo" >/dev/null 2>"$scratch/err" &
    pid=$!
    exec 7>"$scratch/keys.fifo"
    DISPLAY=$xvfb_display wait_for_window || fail "no window"
    sleep 0.5
    DISPLAY=$xvfb_display xdotool key alt+Left
    local i
    for i in $(seq 50); do
      DISPLAY=$xvfb_display xdotool search --name "keys from standard input: no moves in time" >/dev/null 2>&1 && break
      sleep 0.1
    done
    DISPLAY=$xvfb_display xdotool search --name "keys from standard input: no moves in time" >/dev/null 2>&1 ||
      fail "the title does not say so"
    exec 7>&-
    wait "$pid"
    status=$?
    judge 0 "$status" gnarfelwump
    count_case
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  else
    echo "SKIP: the player in a real window (no Xvfb)"
    skipped=$((skipped + 3))
  fi
}

# --- Cuts --------------------------------------------------------------------------------
# A cut that holds no frame, or ends no later than it starts, is a usage error found before any
# output is touched: the earlier output stays as it was.
section_cuts() {
  mkdir -p "$scratch/cuts"
  "$render" "${short[@]}" --size 160x120 --quiet "$scratch/cuts/fr/" </dev/null >/dev/null 2>&1
  "$render" "${short[@]}" --size 160x120 --quiet "$scratch/cuts/x.gif" </dev/null >/dev/null 2>&1
  "$render" "${short[@]}" --size 160x120 --quiet "$scratch/cuts/x.mkv" </dev/null >/dev/null 2>&1
  for output in fr/ x.gif x.mkv; do
    must_keep=$scratch/cuts/${output%/}
    must_say="the cut from 10.001000 s to 10.002000 s holds no frame"
    expect 2 "render: a cut between two frames into an earlier $output" render "${short[@]}" --size 160x120 \
      --from 10.001 --to 10.002 "$scratch/cuts/$output"
  done
  must_keep=$scratch/cuts/fr
  must_say="the cut from 0.000100 s to 0.000200 s holds no frame"
  expect 2 "render: a cut between the first two frames" render "${short[@]}" --from 0.0001 --to 0.0002 "$scratch/cuts/fr/"
  must_keep=$scratch/cuts/x.gif
  must_say="(where 'ring' ends), which is not after its start at"
  expect 2 "render: --from figure --to ring" render --clock 12:00:00 --from figure --to ring "$scratch/cuts/x.gif"
  must_keep=$scratch/cuts/x.gif
  must_say="the cut starts at"
  expect 2 "render: a cut after the run's end" render "${short[@]}" --from 300 "$scratch/cuts/x.gif"
  must_keep=$scratch/cuts/x.gif
  expect 2 "render: --from 50 --to 40" render --clock 12:00:00 --from 50 --to 40 "$scratch/cuts/x.gif"
  must_keep=$scratch/cuts/fr
  must_say="no scene 'figure'"
  expect 2 "render: a cut at a scene the run does not play" render "${short[@]}" --to figure "$scratch/cuts/fr/"
}

# --- Recording -----------------------------------------------------------------------------
# The player's --record: an existing file stays as it was unless --force, a run that cannot
# start touches nothing, and a run that ends any way but a crash leaves its whole file.
# wait_for_window: waits (up to 20 s) until the player's window is on $xvfb_display.
wait_for_window() {
  local i
  for i in $(seq 200); do
    DISPLAY=$xvfb_display xdotool search --name '^Gnarfelwump' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# check_run_file FILE LAST: FILE is a whole run file whose last line starts with LAST, and the
# render replays it.
check_run_file() {
  if [ ! -f "$1" ] || [ "$(head -n 1 "$1")" != "gnarfelwump-run 1" ] || [[ "$(tail -n 1 "$1")" != "$2 "* ]]; then
    fail "not a whole run file ending in '$2': $(tail -n 1 "$1" 2>/dev/null)"
  elif ! "$render" --replay "$1" --timeline </dev/null >/dev/null 2>"$scratch/err-replay"; then
    fail "the render does not replay it: $(cat "$scratch/err-replay")"
  elif [ -n "$(ls -A "$(dirname "$1")" | grep -v -x -F "$(basename "$1")")" ]; then
    fail "left $(ls -A "$(dirname "$1")" | grep -v -x -F "$(basename "$1")" | head -n 1)"
  fi
}
section_recording() {
  local r=$scratch/rec
  mkdir -p "$r"
  printf 'gnarfelwump-run 1\nclock 12:00:00.00\nkey 1000000000 20\nend 6000000000\n' >"$r/mine.run"
  no_display=1
  must_keep=$r
  must_say="$r/mine.run exists already; --force replaces it"
  expect 2 "player: --record onto an existing run file" player --keyboard --record "$r/mine.run"
  no_display=1
  must_keep=$r
  expect 1 "player: --record --force, and no display" player --keyboard --record "$r/mine.run" --force
  : >"$r/mine.run.recording"
  no_display=1
  must_keep=$r
  must_say="$r/mine.run.recording is there already"
  expect 1 "player: --record while FILE.recording is there (a recording cut short)" player --keyboard --record "$r/mine.run" --force
  rm "$r/mine.run.recording"
  if [ "$as_root" = 1 ]; then
    # A link nobody planted in a sticky folder anyone may write: not followed, even with --force.
    mkdir -p "$r/sticky" "$r/root-only"
    chmod 1777 "$r/sticky"
    chmod 700 "$r/root-only"
    echo "key = value" >"$r/root-only/secret.conf"
    ln -s "$r/root-only/secret.conf" "$r/sticky/run.txt"
    chown -h 65534:65534 "$r/sticky/run.txt"
    no_display=1
    must_keep=$r/root-only
    must_say="cannot write the run file $r/sticky/run.txt: $r/sticky/run.txt is a symbolic link that another user (uid 65534) made in a sticky folder anyone may write; it is not followed"
    expect 1 "player: --record --force onto a link of nobody's in a sticky folder" player --keyboard --record "$r/sticky/run.txt" --force
  else
    echo "SKIP: --record onto a link another user planted (needs root)"
    skipped=$((skipped + 1))
  fi
  if [ "$as_root" = 1 ] && small_disk record 64k; then
    cp "$r/mine.run" "$disk/mine.run"
    head -c 1m /dev/zero >"$disk/filler" 2>/dev/null
    must_keep=$disk
    must_say="No space left on device"
    expect 1 "player: --record --force onto a full disk" player --keyboard --record "$disk/mine.run" --force
  else
    echo "SKIP: --record onto a full disk (needs root and tmpfs)"
    skipped=$((skipped + 1))
  fi

  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIP: the player's recordings in a real window (no Xvfb or xdotool)"
    skipped=$((skipped + 4))
    return
  fi
  if ! start_xvfb 1024x768 "$scratch"; then
    echo "FAIL: Xvfb did not start"
    failed=$((failed + 1))
    return
  fi
  export DISPLAY=$xvfb_display
  must_keep=$r
  must_say="--display 7: there is only one monitor"
  expect 2 "player: --record --force with a monitor that is not there" player --keyboard --record "$r/mine.run" --force --display 7

  # A closed terminal (SIGHUP) ends the run as Ctrl+C does: status 0, the file whole.
  for signal in HUP INT TERM; do
    case_name="player: SIG$signal during a recorded run"
    case_ok=1
    mkdir -p "$scratch/rec-$signal"
    env --default-signal "$player" --keyboard --window --record "$scratch/rec-$signal/run.txt" </dev/null >/dev/null 2>"$scratch/err" &
    pid=$!
    wait_for_window || fail "no window"
    sleep 0.5
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    judge 0 "$status" gnarfelwump
    [ "$case_ok" = 1 ] && [ -s "$scratch/err" ] && fail "said something: $(head -n 1 "$scratch/err")"
    [ "$case_ok" = 1 ] && check_run_file "$scratch/rec-$signal/run.txt" quit
    count_case
  done

  # Killed outright: FILE stays as it was, and FILE.recording holds the run up to then, which
  # plays as far as it goes.
  case_name="player: SIGKILL during a recorded run over an existing file"
  case_ok=1
  cp "$r/mine.run" "$scratch/rec-before"
  "$player" --keyboard --window --record "$r/mine.run" --force </dev/null >/dev/null 2>"$scratch/err" &
  pid=$!
  wait_for_window || fail "no window"
  sleep 0.5
  kill -s KILL "$pid"
  wait "$pid" 2>/dev/null
  if ! cmp -s "$r/mine.run" "$scratch/rec-before"; then
    fail "FILE changed"
  elif ! "$render" --replay "$r/mine.run.recording" --timeline </dev/null >/dev/null 2>"$scratch/err"; then
    fail "FILE.recording does not play"
  elif [ "$(wc -l <"$scratch/err")" -ne 1 ] || ! grep -q "warning: .* stops after line 2 without its 'end' or 'quit' line" "$scratch/err"; then
    fail "not one warning naming the line it stops at"
  fi
  count_case
  # The player replays it as the render does: to its last line's moment, then the run ends.
  printf 'key 1000000000 20\n' >>"$r/mine.run.recording"
  time_limit=20
  must_say="ends there, at 1.000000000 s, as a quit would"
  then_check='grep -q "ends there, at 1.000000000 s, as a quit would" "$scratch/err" || fail "not the warning"'
  expect 0 "player: --replay of a recording a kill left" player --window --replay "$r/mine.run.recording"
  # A scene the replayed run never reaches: said once the run is over.
  time_limit=20
  must_say="gnarfelwump: --from figure is past the end of this run, which ends at 1.000000 s"
  expect 2 "player: --replay --from a scene the run does not reach" player --window --replay "$r/mine.run.recording" --from figure
  rm -f "$r/mine.run.recording"

  # A disk that fills after 120 bytes (the header and four or five key lines): said at once on standard
  # error and in the title, said again at the end, and what was written is kept and plays.
  if fuse_here && failing_fs rec-full --capacity 120; then
    case_name="player: --record onto a disk that fills as the run goes"
    case_ok=1
    "$player" --keyboard --window --clock 12:00:00 --record "$fs/run.txt" </dev/null >/dev/null 2>"$scratch/err" &
    pid=$!
    wait_for_window || fail "no window"
    local i
    for i in 1 2 3 4 5 6 7 8; do
      xdotool key a
      sleep 0.2
    done
    xdotool search --name "not recording: No space left on device" >/dev/null || fail "the title does not say so"
    xdotool key ctrl+q
    wait "$pid"
    status=$?
    judge 1 "$status" gnarfelwump
    [ "$case_ok" = 1 ] && [ "$(head -n 1 "$scratch/err")" != "gnarfelwump: cannot write the run file $fs/run.txt.recording: No space left on device; the run goes on unrecorded, and what was written stays there" ] &&
      fail "not said at once"
    [ "$case_ok" = 1 ] && ! tail -n 1 "$scratch/err" | grep -qF "; the run as far as it was written is kept in $fs/run.txt.recording (--replay plays it)" &&
      fail "not said where it is at the end"
    if [ "$case_ok" = 1 ]; then
      if [ "$(head -c 36 "$fs/run.txt.recording")" != "$(printf 'gnarfelwump-run 1\nclock 12:00:00.00\n')" ] ||
        [ "$(grep -c '^key [0-9]* 61$' "$fs/run.txt.recording")" -lt 4 ] || [ "$(wc -c <"$fs/run.txt.recording")" -gt 120 ]; then
        fail "not the header and the keys that fit: $(tr '\n' '|' <"$fs/run.txt.recording" 2>/dev/null)"
      elif ! "$render" --replay "$fs/run.txt.recording" --timeline </dev/null >/dev/null 2>&1; then
        fail "what was kept does not play"
      elif [ -e "$fs/run.txt" ]; then
        fail "run.txt was made"
      fi
    fi
    count_case
  else
    echo "SKIP: --record onto a disk that fills (no FUSE here)"
    skipped=$((skipped + 1))
  fi
  # A disk whose sync fails at the end: the whole run stays in FILE.recording, and says so.
  if fuse_here && failing_fs rec-sync --fail-fsync; then
    case_name="player: --record onto a disk whose sync fails"
    case_ok=1
    "$player" --keyboard --window --clock 12:00:00 --record "$fs/run.txt" </dev/null >/dev/null 2>"$scratch/err" &
    pid=$!
    wait_for_window || fail "no window"
    xdotool key a
    sleep 0.3
    xdotool key ctrl+q
    wait "$pid"
    status=$?
    judge 1 "$status" gnarfelwump
    [ "$case_ok" = 1 ] && [ "$(cat "$scratch/err")" != "gnarfelwump: cannot write the run file $fs/run.txt.recording: Input/output error; the run as far as it was written is kept in $fs/run.txt.recording (--replay plays it)" ] &&
      fail "not the one line saying where the run is"
    [ "$case_ok" = 1 ] && [ -e "$fs/run.txt" ] && fail "run.txt was made"
    [ "$case_ok" = 1 ] && ! [[ "$(tail -n 1 "$fs/run.txt.recording" 2>/dev/null)" = "quit "* ]] && fail "the run is not whole in FILE.recording"
    count_case
  else
    echo "SKIP: --record onto a disk whose sync fails (no FUSE here)"
    skipped=$((skipped + 1))
  fi

  # The X server goes away: one line of ours, status 1, and the file whole.
  case_name="player: the X server goes away during a recorded run"
  case_ok=1
  local main_xvfb=$xvfb_pid
  if start_xvfb 640x480 "$scratch"; then
    mkdir -p "$scratch/rec-x"
    DISPLAY=$xvfb_display "$player" --keyboard --window --record "$scratch/rec-x/run.txt" \
      --screenshot-dir "$scratch/rec-x-shots" </dev/null >"$scratch/out-x" 2>"$scratch/err" &
    pid=$!
    mkdir -p "$scratch/rec-x-shots"
    wait_for_window || fail "no window"
    # The run is under way once a screenshot of it is taken (the window shows before it starts).
    local i
    for i in $(seq 200); do
      grep -q "screenshot of the picture" "$scratch/out-x" && break
      DISPLAY=$xvfb_display xdotool key ctrl+F5 2>/dev/null
      sleep 0.1
    done
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    wait "$pid"
    status=$?
    judge 1 "$status" gnarfelwump
    if [ "$case_ok" = 1 ] && [ "$(cat "$scratch/err")" != "gnarfelwump: the connection to the X server was lost; the run is kept in $scratch/rec-x/run.txt" ]; then
      fail "not the one line that says so"
    fi
    [ "$case_ok" = 1 ] && check_run_file "$scratch/rec-x/run.txt" quit
  else
    fail "a second Xvfb did not start"
  fi
  xvfb_pid=$main_xvfb
  count_case
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  unset DISPLAY
}

# --- Replay ------------------------------------------------------------------------------
# Run files as they come: cut short, from other systems' editors, never ending, or not the run
# they claim to be.
section_replay() {
  local d=$scratch/replay head='gnarfelwump-run 1\nclock 12:00:00.00\n'
  mkdir -p "$d"
  "$render" "${short[@]}" --timeline </dev/null >"$scratch/timeline-short" 2>/dev/null
  # The short run as the player would record it, with its end to the nanosecond, which the
  # refusal of a wrong end names (the timeline has microseconds).
  local end_ns
  printf "${head}key 1000000000 20\nend 86400000000000\n" >"$d/probe.run"
  end_ns=$("$render" --replay "$d/probe.run" --timeline 2>&1 >/dev/null </dev/null |
    sed -n 's/.*the run ended by itself at \([0-9]*\)\.\([0-9]\{9\}\) s.*/\1\2/p' | sed 's/^0*//')
  printf "${head}key 1000000000 20\nend %s\n" "$end_ns" >"$d/whole.run"
  # Found out here, so that the rows below hold: the end a whole run file names.
  if ! "$render" --replay "$d/whole.run" --timeline </dev/null 2>"$scratch/err" | cmp -s - "$scratch/timeline-short"; then
    echo "FAIL: replay: the short run's file does not replay as the short run: $(head -n 1 "$scratch/err")"
    failed=$((failed + 1))
  fi
  # Line endings, a byte-order mark, spaces at the ends of lines, blank lines after the end.
  sed 's/$/\r/' "$d/whole.run" >"$d/crlf.run"
  { printf '\xef\xbb\xbf'; cat "$d/whole.run"; } >"$d/bom.run"
  sed 's/$/  /' "$d/whole.run" >"$d/spaces.run"
  { cat "$d/whole.run"; printf '\n\n'; } >"$d/blank.run"
  for kind in crlf bom spaces blank; do
    stdout_to=$scratch/timeline-$kind
    then_check='cmp -s "$scratch/timeline-short" "$scratch/timeline-$kind" || fail "not the run of the plain file"'
    expect 0 "render: --replay of a run file with $kind" render --replay "$d/$kind.run" --timeline
  done

  # Cut short: it plays as far as it goes and ends there as a quit would, with one warning
  # naming the line. A torn last line, whatever it says, is not played.
  printf "${head}key 1000000000 20\n" >"$d/cut.run"
  printf "${head}key 1000000000 20\nquit 1000000000\n" >"$d/cut-quit.run"
  "$render" --replay "$d/cut-quit.run" --timeline </dev/null >"$scratch/timeline-cut-quit" 2>/dev/null
  stdout_to=$scratch/timeline-cut
  then_check='cmp -s "$scratch/timeline-cut-quit" "$scratch/timeline-cut" || fail "not the run that quits at its last key";
    [ "$(cat "$scratch/err")" = "gnarfelwump-render: warning: $d/cut.run stops after line 3 without its '"'end' or 'quit'"' line (the recording was cut short): it plays as far as that and ends there, at 1.000000000 s, as a quit would" ] ||
    fail "not the one warning"'
  expect 0 "render: --replay of a run file cut short" render --replay "$d/cut.run" --timeline
  for torn in "key 2000" "end 2725" "end" "quit 1000000000"; do
    printf "${head}key 1000000000 20\n%s" "$torn" >"$d/torn.run"
    stdout_to=$scratch/timeline-torn
    then_check='cmp -s "$scratch/timeline-cut-quit" "$scratch/timeline-torn" || fail "the torn line was played";
      [ "$(wc -l <"$scratch/err")" = 1 ] && grep -q "stops after line 3 without .*; line 4 has no end of line and is not played" "$scratch/err" ||
      fail "not the one warning"'
    expect 0 "render: --replay of a run file with a torn last line '$torn'" render --replay "$d/torn.run" --timeline
  done
  # A Shift in the closing message, then killed: the run ends at that Shift, however long after
  # the scroller's pass it came.
  printf "${head}key 1000000000 -\nkey 200000000000 -\n" >"$d/cut-late.run"
  time_limit=60
  then_check='[ "$(tail -n 1 "$scratch/out")" = "scroller 58.249106 200.014288" ] || fail "ends: $(tail -n 1 "$scratch/out")"'
  expect 0 "render: --replay of a run cut short in the closing message" render --replay "$d/cut-late.run" --timeline
  mkdir -p "$d/cut-late"
  time_limit=60
  then_check='[ -s "$d/cut-late/x.mkv" ] && [ "$(ls -A "$d/cut-late")" = x.mkv ] || fail "not the video alone"'
  expect 0 "render: a video of a run cut short in the closing message" render --replay "$d/cut-late.run" --size 64x48 --quiet "$d/cut-late/x.mkv"
  # The player's --from past a replay's end (its quit, or its last line when cut short) is
  # refused before the window opens.
  for run in cut-quit cut; do
    no_display=1
    must_say="gnarfelwump: --from 300.000000 is past the end of this run, which ends at 1.000000 s"
    expect 2 "player: --replay of $run.run --from past its end" player --replay "$d/$run.run" --from 300
  done
  mkdir -p "$d/cut-gif"
  then_check='[ -s "$d/cut-gif/x.gif" ] || fail "no GIF"'
  expect 0 "render: a GIF of a run file cut short before any key" render --replay <(printf "$head") --size 160x120 --quiet "$d/cut-gif/x.gif"

  # Never ending, or not the run it claims: refused on its line, nothing written. The old
  # build played some of these for ever, hence the time limit.
  printf "${head}end 0\n" >"$d/end0.run"
  printf "${head}key 1000000000 20\nend 40000000000\n" >"$d/wrong-end.run"
  printf "${head}key 1000000000 20\nquit %s\n" "$((end_ns + 1000000000))" >"$d/late-quit.run"
  printf "${head}key 1000000000 20\nkey 90000000000000 20\nend 90000000000000\n" >"$d/late-key.run"
  printf "${head}quit 999999999999999999\n" >"$d/late-end.run"
  for c in end0:3 wrong-end:4 late-quit:4 late-key:4 late-end:3; do
    mkdir -p "$d/out-${c%%:*}"
    must_be_empty=$d/out-${c%%:*}
    must_say="$d/${c%%:*}.run, line ${c#*:}: "
    time_limit=60
    expect 2 "render: --replay of a run file that ${c%%:*}" render --replay "$d/${c%%:*}.run" --quiet --size 160x120 "$d/out-${c%%:*}/x.gif"
  done

  # A control character in a path or a line is shown escaped.
  must_say="cannot read the run file $d/new\nline.run: No such file or directory"
  expect 2 "render: --replay of a missing file with a newline in its name" render --replay "$d/new
line.run" --timeline
  printf 'gnarfelwump-run 1\r\x1b[2J\nclock 12:00:00.00\nend 0\n' >"$d/escape.run"
  must_say="a run file of version '1\r\e[2J'"
  expect 2 "render: --replay of a run file with an escape sequence in a line" render --replay "$d/escape.run" --timeline
  mkdir -p "$d/out-nl"
  must_say="'$d/out-nl/missing\nfolder/x.gif'"
  expect 1 "render: an output with a newline in its folder's name" render "${short[@]}" --quiet "$d/out-nl/missing
folder/x.gif"

  # Ctrl+C or kill while the run file (a FIFO) is opened: an interruption, said in one line.
  mkfifo "$d/fifo.run"
  local program signal
  for program in render player; do
    for signal in INT TERM; do
      case_name="$program: SIG$signal while --replay waits on a FIFO"
      case_ok=1
      if [ "$program" = render ]; then
        env --default-signal "$render" --replay "$d/fifo.run" --timeline </dev/null >/dev/null 2>"$scratch/err" &
      else
        env --default-signal "$player" --replay "$d/fifo.run" </dev/null >/dev/null 2>"$scratch/err" &
      fi
      pid=$!
      sleep 0.5
      kill -s "$signal" "$pid"
      wait "$pid"
      status=$?
      [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "status $status, not $((128 + $(kill -l "$signal")))"
      if [ "$program" = render ]; then
        [ "$(cat "$scratch/err")" = "gnarfelwump-render: interrupted by SIG$signal; nothing was written" ] || fail "not the one line"
      else
        [ "$(cat "$scratch/err")" = "gnarfelwump: interrupted by SIG$signal; nothing was played" ] || fail "not the one line"
      fi
      count_case
    done
  done
}

# --- Inherited -----------------------------------------------------------------------------
# What a program is started with: closed standard descriptors, signals set aside.
section_inherited() {
  local h=$scratch/inherited
  mkdir -p "$h/closed" "$h/closed-only"
  # A timeline into a closed standard output is an error, and nothing else is written.
  case_name="render: --timeline with standard output closed"
  case_ok=1
  "$render" "${short[@]}" --quiet --timeline "$h/closed/x.gif" </dev/null >&- 2>"$scratch/err"
  status=$?
  judge 1 "$status" gnarfelwump-render
  [ "$case_ok" = 1 ] && [ -n "$(ls -A "$h/closed")" ] && fail "left $(ls -A "$h/closed" | head -n 1)"
  count_case
  case_name="render: only --timeline, with standard output closed"
  case_ok=1
  (cd "$h/closed-only" && "$render" "${short[@]}" --timeline </dev/null >&- 2>"$scratch/err")
  status=$?
  judge 1 "$status" gnarfelwump-render
  [ "$case_ok" = 1 ] && [ -n "$(ls -A "$h/closed-only")" ] && fail "left $(ls -A "$h/closed-only" | head -n 1)"
  count_case
  # With standard error closed too, a GIF is still written whole.
  case_name="render: a GIF with standard output and error closed"
  case_ok=1
  "$render" "${short[@]}" --quiet "$h/closed/x.gif" </dev/null >&- 2>&-
  status=$?
  [ "$status" -eq 0 ] || fail "status $status"
  [ "$(ls -A "$h/closed")" = x.gif ] || fail "not just the GIF: $(ls -A "$h/closed" | tr '\n' ' ')"
  : >"$scratch/err"
  count_case

  # A signal set aside by whoever started the program stays set aside: the run goes on to its
  # end. `trap '' INT` (and a script's background job), and nohup.
  # The whole run with a short scroller: long enough to be seen writing.
  local whole=(--clock 12:00:00 --scroller-frames 6000 --fps 10 --size 160x120 --quiet)
  "$render" "${whole[@]}" "$h/plain.gif" </dev/null >/dev/null 2>&1
  for how in "trap '' INT:INT" "nohup:HUP" "trap '' TERM:TERM"; do
    case_name="render: SIG${how#*:} sent to a render started with it ignored ($how)"
    case_ok=1
    place=$h/run-${how#*:}
    mkdir -p "$place"
    if [ "${how%%:*}" = nohup ]; then
      nohup "$render" "${whole[@]}" "$place/x.gif" </dev/null >/dev/null 2>"$scratch/err" &
    else
      (eval "${how%%:*}"; exec "$render" "${whole[@]}" "$place/x.gif") </dev/null >/dev/null 2>"$scratch/err" &
    fi
    pid=$!
    until_exists "$(staged x.gif)" || fail "never started"
    kill -s "${how#*:}" "$pid"
    wait "$pid"
    status=$?
    judge 0 "$status" gnarfelwump-render
    [ "$case_ok" = 1 ] && ! cmp -s "$place/x.gif" "$h/plain.gif" && fail "not the whole GIF"
    count_case
  done
  if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && start_xvfb 640x480 "$scratch"; then
    case_name="player: SIGHUP sent to a recorded run started with nohup, then SIGTERM"
    case_ok=1
    mkdir -p "$h/player"
    DISPLAY=$xvfb_display nohup env --default-signal=TERM "$player" --keyboard --window --record "$h/player/run.txt" </dev/null >/dev/null 2>"$scratch/err" &
    pid=$!
    DISPLAY=$xvfb_display wait_for_window || fail "no window"
    sleep 0.3
    kill -s HUP "$pid"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "SIGHUP ended it"
    kill -s TERM "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$case_ok" = 1 ] && judge 0 "$status" gnarfelwump
    [ "$case_ok" = 1 ] && check_run_file "$h/player/run.txt" quit
    count_case
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  else
    echo "SKIP: the player started with nohup (no Xvfb or xdotool)"
    skipped=$((skipped + 1))
  fi
}

# --- Folders -------------------------------------------------------------------------------
# Frames and snapshots folders are replaced whole or not at all, and every file reaches the disk
# before its name does; a file system that fails on purpose (FUSE) shows what a disk does.
# failing_fs NAME OPTIONS...: a FUSE mount over $scratch/back-NAME (made by the caller or
# here) that fails as OPTIONS say (tests/support/failing-fs.py), its path in $fs; returns 1
# when FUSE is not there.
failing_fs() {
  local name=$1 i
  shift
  fs=$scratch/fs-$name
  mkdir -p "$fs" "$scratch/back-$name"
  /usr/bin/python3 "$(dirname "$0")/../support/failing-fs.py" "$scratch/back-$name" "$fs" "$@" \
    >"$scratch/fs-$name.log" 2>&1 &
  for i in $(seq 100); do
    if mountpoint -q "$fs"; then
      mounts+=("$fs")
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# fuse_here: FUSE can be mounted here (/dev/fuse, python3-fusepy and fusermount are there).
fuse_here() {
  [ -c /dev/fuse ] && /usr/bin/python3 -c 'import fusepy' 2>/dev/null && command -v fusermount >/dev/null
}
section_folders() {
  local f=$scratch/folders
  mkdir -p "$f"
  # An earlier run's frames and snapshots (another clock and size, so that every file differs).
  local earlier=(--clock 13:00:00 --key 1 --size 240x180 --fps 10 --quiet)
  local now=(--clock 12:00:00 --key 1 --size 160x120 --fps 10 --quiet)
  "$render" "${now[@]}" "$f/plain-frames/" --snapshots "$f/plain-snapshots" </dev/null >/dev/null 2>&1
  "$render" "${earlier[@]}" "$f/fr/" --snapshots "$f/s" </dev/null >/dev/null 2>&1
  # Over an earlier run only: the whole new set, nothing else.
  then_check='diff -r "$f/plain-frames" "$f/fr" >/dev/null && diff -r "$f/plain-snapshots" "$f/s" >/dev/null ||
    fail "not the new set alone: $(diff -rq "$f/plain-frames" "$f/fr" | head -n 1)"'
  expect 0 "render: frames and snapshots over an earlier run's" render "${now[@]}" "$f/fr/" --snapshots "$f/s"
  # With a file of the user's in the folder: it stays, beside the new set.
  "$render" "${earlier[@]}" "$f/fr/" </dev/null >/dev/null 2>&1
  echo mine >"$f/fr/notes.txt"
  then_check='[ "$(cat "$f/fr/notes.txt")" = mine ] && [ "$(ls -A "$f/fr" | grep -v -c "^frame-")" = 1 ] &&
    diff -r -x notes.txt "$f/plain-frames" "$f/fr" >/dev/null || fail "not the new set and the user'"'"'s file"'
  expect 0 "render: frames over an earlier run's, with a file of the user's beside them" render "${now[@]}" "$f/fr/"

  # The hidden lock file in a state of its own: named as the lock file, left as it is.
  mkdir -p "$f/lock" "$f/lock/.x.gif.gnarfelwump-lock"
  ln -s /etc/passwd "$f/lock/.y.gif.gnarfelwump-lock"
  must_keep=$f/lock
  must_say="its lock file '$f/lock/.x.gif.gnarfelwump-lock': it is a directory, not a lock file"
  expect 1 "render: a directory in place of the lock file" render "${now[@]}" "$f/lock/x.gif"
  must_keep=$f/lock
  must_say="its lock file '$f/lock/.y.gif.gnarfelwump-lock': it is a symbolic link, not a lock file"
  expect 1 "render: a symbolic link in place of the lock file" render "${now[@]}" "$f/lock/y.gif"
  if [ "$as_root" = 1 ]; then
    # A lock file of root's, and the render as nobody.
    mkdir -p "$f/others"
    chmod 777 "$f/others"
    : >"$f/others/.z.gif.gnarfelwump-lock"
    chmod 600 "$f/others/.z.gif.gnarfelwump-lock"
    as_nobody=1
    must_keep=$f/others
    must_say="its lock file '$f/others/.z.gif.gnarfelwump-lock': it belongs to another user (uid 0)"
    expect 1 "render: a lock file of another user's" render "${now[@]}" "$f/others/z.gif"
    # Root over nobody's file keeps its owner and group as well as its mode.
    : >"$f/others/nobodys.gif"
    chown 65534:65534 "$f/others/nobodys.gif"
    chmod 640 "$f/others/nobodys.gif"
    then_check='[ "$(stat -c "%u %g %a" "$f/others/nobodys.gif")" = "65534 65534 640" ] && [ -s "$f/others/nobodys.gif" ] ||
      fail "owner, group and mode are now $(stat -c "%u %g %a" "$f/others/nobodys.gif")"'
    expect 0 "render: as root over another user's GIF" render "${now[@]}" "$f/others/nobodys.gif"
    # Links another user planted in a sticky folder anyone may write are not followed, whatever
    # fs.protected_symlinks says: not for the output's own name, a folder of frames or
    # snapshots, nor a folder on the way. The caller's own link there is followed.
    local sticky=$f/sticky secret=$f/root-only
    mkdir -p "$sticky" "$secret/frames" "$secret/shots"
    chmod 1777 "$sticky"
    chmod 700 "$secret"
    echo "key = value" >"$secret/secret.conf"
    ln -s "$secret/secret.conf" "$sticky/x.gif"
    ln -s "$secret/frames" "$sticky/fr"
    ln -s "$secret/shots" "$sticky/s"
    ln -s "$secret" "$sticky/way"
    chown -h 65534:65534 "$sticky/x.gif" "$sticky/fr" "$sticky/s" "$sticky/way"
    local planted
    for planted in "x.gif|$sticky/x.gif|$sticky/x.gif" "fr/|$sticky/fr/|$sticky/fr" "s|--snapshots $sticky/s|$sticky/s" \
      "way/secret.conf.gif|$sticky/way/secret.conf.gif|$sticky/way"; do
      local output=${planted%%|*} link=${planted##*|} args=${planted#*|}
      args=${args%|*}
      must_keep=$secret
      must_say="' is a symbolic link that another user (uid 65534) made in a sticky folder anyone may write; it is not followed"
      # shellcheck disable=SC2086
      expect 1 "render: as root, onto $output, a link of nobody's in a sticky folder" render "${now[@]}" $args
      grep -qF "'$link' is a symbolic link" "$scratch/err" || fail "does not name the link"
    done
    : >"$secret/mine.gif"
    ln -s "$secret/mine.gif" "$sticky/mine.gif"
    then_check='[ -L "$sticky/mine.gif" ] && [ -s "$secret/mine.gif" ] || fail "the caller'"'"'s own link was not followed"'
    expect 0 "render: as root, onto its own link in a sticky folder" render "${now[@]}" "$sticky/mine.gif"
  else
    echo "SKIP: a lock file of another user's, root over another user's file, and links planted by another user (needs root)"
    skipped=$((skipped + 7))
  fi

  # Descriptors that run out, at each step: an error, and nothing left. Not in a sanitized build:
  # UndefinedBehaviorSanitizer checks an object through a pipe of its own and, with no descriptor
  # left, takes good objects for bad ones (the plain build's table runs these rows).
  local n
  if [ "$sanitized" = 1 ]; then
    echo "SKIP: descriptors that run out (a sanitized build needs descriptors of its own for its checks)"
    skipped=$((skipped + 1))
    set --
  else
    set -- 4 5 6 7 8
  fi
  local whole_frames=0
  if [ "$#" -gt 0 ]; then
    "$render" "${now[@]}" "$f/fds-whole/" </dev/null >/dev/null 2>&1
    whole_frames=$(files_in "$f/fds-whole" "frame-*.png")
  fi
  for n in "$@"; do
    if ! (ulimit -n "$n" && "$render" --version >/dev/null 2>&1); then continue; fi
    mkdir -p "$f/fds-$n"
    must_be_empty=$f/fds-$n
    fd_limit=$n
    # Fewer cores start fewer writer threads, which need fewer descriptors: where the frames fit,
    # they must be whole.
    then_check='[ "$(files_in "$f/fds-'"$n"'/fr" "frame-*.png")" = "$whole_frames" ] || fail "status 0 without every frame"'
    expect any "render: frames with $n descriptors at most" render "${now[@]}" "$f/fds-$n/fr/"
    mkdir -p "$f/fds-gif-$n"
    must_be_empty=$f/fds-gif-$n
    fd_limit=$n
    expect any "render: a GIF and snapshots with $n descriptors at most" render "${now[@]}" \
      "$f/fds-gif-$n/x.gif" --snapshots "$f/fds-gif-$n/s"
  done

  # The folder moved away while the render writes into it: an error, and the moved folder holds
  # neither the temporary nor the lock.
  local whole=(--clock 12:00:00 --scroller-frames 6000 --fps 10 --size 160x120 --quiet)
  for output in x.gif fr/; do
    case_name="render: the folder of $output moved away during the render"
    case_ok=1
    place=$f/moving-${output%/}
    mkdir -p "$place/d"
    [ "$output" = fr/ ] && mkdir -p "$place/d/fr"
    "$render" "${whole[@]}" "$place/d/$output" </dev/null >/dev/null 2>"$scratch/err" &
    pid=$!
    if [ "$output" = fr/ ]; then staging=$place/d/fr/.gnarfelwump-frames-??????; else staging=$place/d/.$output.gnarfelwump-??????; fi
    until_exists "$staging" || fail "never started"
    sleep 0.2
    if [ "$output" = fr/ ]; then mv "$place/d/fr" "$place/moved"; else mv "$place/d" "$place/moved"; fi
    wait "$pid"
    status=$?
    judge 1 "$status" gnarfelwump-render
    [ "$case_ok" = 1 ] && [ -n "$(ls -A "$place/moved")" ] && fail "left $(ls -A "$place/moved" | head -n 1)"
    count_case
  done

  if ! fuse_here; then
    echo "SKIP: the folders on a failing file system (no /dev/fuse, python3-fusepy or fusermount here; a chroot or container may lack /dev/fuse)"
    skipped=$((skipped + 6))
    return
  fi
  if ! failing_fs probe; then
    echo "SKIP: the folders on a failing file system (a FUSE mount failed: $(head -n 1 "$scratch/fs-probe.log"))"
    skipped=$((skipped + 6))
    return
  fi
  fusermount -u "$fs"
  local case_args
  # Each: what fails, the failing file system's options, the render's output.
  for c in "fsync|--fail-fsync|fr/" "fsync|--fail-fsync|s" \
    "rename|--fail-rename-into fr:100|fr/" "rename|--fail-rename-into s:3|s"; do
    local kind=${c%%|*} options=${c#*|}
    options=${options%|*}
    local output=${c##*|}
    local backing=$scratch/back-$kind-${output%/}
    mkdir -p "$backing"
    "$render" "${earlier[@]}" "$backing/fr/" --snapshots "$backing/s" </dev/null >/dev/null 2>&1
    # shellcheck disable=SC2086
    if ! failing_fs "$kind-${output%/}" $options; then
      fail "the FUSE mount failed"
      continue
    fi
    must_keep=$backing
    must_say="cannot "
    [ "$kind" = rename ] && must_say="No space left on device; the earlier files in '$fs/${output%/}' are as they were"
    if [ "$output" = s ]; then case_args=(--snapshots "$fs/s"); else case_args=("$fs/fr/"); fi
    expect 1 "render: ${output%/} over an earlier run's, on a file system whose $kind fails" render "${now[@]}" "${case_args[@]}"
  done

  # A folder whose own sync fails after the output went in: the message says it was written.
  if failing_fs dir --fail-fsyncdir; then
    must_say="'$fs/x.gif' was written, but its folder could not be synced: Input/output error"
    expect 1 "render: a GIF whose folder cannot be synced" render "${now[@]}" "$fs/x.gif"
  else
    fail "the FUSE mount failed"
  fi
  # A disk that fills at a chosen byte: nothing left.
  if failing_fs full --capacity 8000; then
    must_be_empty=$fs
    expect 1 "render: a GIF on a disk that fills at byte 8000" render "${now[@]}" "$fs/x.gif"
  else
    fail "the FUSE mount failed"
  fi
  # Snapshots on a disk that fills: why, in the system's words (not libpng's "Write Error").
  if failing_fs full-s --capacity 3000; then
    must_be_empty=$fs
    must_say=": No space left on device"
    expect 1 "render: snapshots on a disk that fills at byte 3000" render "${now[@]}" --snapshots "$fs/s"
  else
    fail "the FUSE mount failed"
  fi
  # Frames into a new folder whose first or second rename into it fails (on FUSE the folder is
  # not exchanged whole: its temporary goes back in, then each frame): nothing left, and no word
  # of earlier files where there were none.
  for k in 1 2; do
    if failing_fs new-fr-$k --fail-rename-into fr:$k; then
      must_be_empty=$fs
      must_say="No space left on device"
      expect 1 "render: frames into a new folder whose rename $k into it fails" render "${now[@]}" "$fs/fr/"
      grep -q "earlier files" "$scratch/err" && fail "speaks of earlier files where there were none"
    else
      fail "the FUSE mount failed"
    fi
  done
  # Snapshots that fail after the GIF went in: the message names the GIF.
  "$render" "${earlier[@]}" --snapshots "$scratch/back-late/s" </dev/null >/dev/null 2>&1
  if failing_fs late --fail-rename-into s:2; then
    must_say="; '$fs/x.gif' was written"
    expect 1 "render: snapshots that fail after the GIF was written" render "${now[@]}" "$fs/x.gif" --snapshots "$fs/s"
  else
    fail "the FUSE mount failed"
  fi
}

# Each section is also a ctest entry: the list in tests/CMakeLists.txt names them all.
sections=(arguments outputs signals messages stdin cuts recording replay inherited folders)
if [ -n "$only" ]; then
  if ! declare -F "section_$only" >/dev/null; then
    echo "bad-input.sh: no section '$only' (sections: ${sections[*]})" >&2
    exit 2
  fi
  sections=("$only")
fi
for section in "${sections[@]}"; do "section_$section"; done

echo "bad input${only:+ ($only)}: $passed passed, $failed failed, $known known failures, $skipped skipped"
[ "$failed" -eq 0 ]
