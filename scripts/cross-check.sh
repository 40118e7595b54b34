#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The same program on other processors: cross-builds the core test suite and snapshot-dump for
# arm64, armhf (32-bit Arm), i386 (32-bit x86, the host's x87 type) and s390x (big-endian) with
# Debian's cross compilers, GoogleTest built from Debian's sources with each, all linked
# statically; then runs, under qemu-user, the whole core suite (split into shards) and
# snapshot-dump for a table of clock readings and scroller lengths, whose files must equal the
# native x86 build's byte for byte. Targets build and run side by side, never more jobs than
# processors (nproc, or JOBS). Needs the cross compilers, qemu-user and googletest
# (scripts/install-deps.sh test); a missing one is an error, never a skip.
#   cross-check.sh [TARGET...]   TARGET: arm64 armhf i386 s390x (default: all four), or m68k
# m68k (long double with a 64-bit significand in the 68881's layout, so the software type) is
# not in the default set: its snapshots equal the x86 build's, but its FPU gives float and double
# excess precision (the HostArithmetic test fails) and one test's exception is not caught under
# qemu-m68k.
# Exits non-zero when anything fails to build, a test fails or a file differs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

declare -A triplet=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu [s390x]=s390x-linux-gnu
                   [m68k]=m68k-linux-gnu)
declare -A emulator=([arm64]=qemu-aarch64 [armhf]=qemu-arm [i386]=qemu-i386 [s390x]=qemu-s390x [m68k]=qemu-m68k)
declare -A machine=([arm64]='ARM aarch64' [armhf]='ARM, EABI5' [i386]='Intel 80386' [s390x]='IBM S/390'
                   [m68k]='Motorola m68k')
# clock reading and scroller frames: midnight on both sides, noon, and readings that seed the
# rings and the stars differently; short and long scrollers.
cases=("00:00:00.00 2057" "23:59:59.99 2057" "12:00:00 2057" "09:06:08.00 2057" "18:12:16.00 2057"
       "03:17:42.61 2057" "12:00:00 1" "07:45:30.50 600")

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(arm64 armhf i386 s390x)
jobs=${JOBS:-$(nproc)}

fail() {
  echo "cross-check: $*" >&2
  exit 1
}
for t in "${targets[@]}"; do
  [ -n "${triplet[$t]:-}" ] || fail "unknown target $t (arm64, armhf, i386, s390x, m68k)"
  command -v "${triplet[$t]}-g++" >/dev/null || fail "${triplet[$t]}-g++ is missing (g++-${triplet[$t]}; scripts/install-deps.sh test)"
  command -v "${emulator[$t]}" >/dev/null || fail "${emulator[$t]} is missing (qemu-user; scripts/install-deps.sh test)"
done
[ -f /usr/src/googletest/CMakeLists.txt ] || fail "/usr/src/googletest is missing (googletest; scripts/install-deps.sh test)"
command -v file >/dev/null || fail "file is missing (scripts/install-deps.sh test)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

quietly() {  # LOG COMMAND...: runs a build step, its output kept in LOG
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || { echo "failed: $*" >>"$log"; return 1; }
}

# Builds one target into build/cross/TARGET: GoogleTest once, then the core suite and snapshot-dump.
build_target() {
  local t=$1 j=$2 tc=$root/cmake/${triplet[$1]}.cmake dir=$root/build/cross/$1 log=$work/$1.build.log
  if [ ! -f "$dir/gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    quietly "$log" cmake -S /usr/src/googletest -B "$dir/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$dir/gtest" || return 1
    quietly "$log" cmake --build "$dir/googletest" -j "$j" || return 1
    quietly "$log" cmake --install "$dir/googletest" || return 1
  fi
  if [ ! -f "$dir/build/build.ninja" ]; then
    quietly "$log" cmake -S "$root" -B "$dir/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGNARF_WARNINGS_AS_ERRORS=ON \
      -DGNARF_BUILD_BENCH=OFF \
      -DGNARF_BUILD_FRONTENDS=OFF -DGTest_DIR="$dir/gtest/lib/cmake/GTest" \
      -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST || return 1
  fi
  quietly "$log" cmake --build "$dir/build" -j "$j" --target gnarfelwump-core-tests snapshot-dump || return 1
  local program
  for program in "$dir/build/tests/gnarfelwump-core-tests" "$dir/build/snapshot-dump"; do
    file "$program" | grep -q "${machine[$t]}" || { echo "$program is not a ${t} program" >>"$log"; return 1; }
  done
}

started=$SECONDS
# The native files to compare against.
[ -f build/default/build.ninja ] || quietly "$work/native.log" cmake --preset default ||
  { cat "$work/native.log" >&2; fail "configuring the native build failed"; }
quietly "$work/native.log" cmake --build --preset default --target snapshot-dump ||
  { cat "$work/native.log" >&2; fail "building the native snapshot-dump failed"; }

# The builds side by side, the processors shared out among them.
per_build=$(( (jobs + ${#targets[@]} - 1) / ${#targets[@]} ))
declare -A build_pid
for t in "${targets[@]}"; do
  build_target "$t" "$per_build" &
  build_pid[$t]=$!
done
failed=0
for t in "${targets[@]}"; do
  if ! wait "${build_pid[$t]}"; then
    tail -n 40 "$work/$t.build.log" >&2
    echo "$t: BUILD FAILED" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1
echo "cross-check: built ${targets[*]} in $(( SECONDS - started )) s"

# Every run is one task: a shard of a target's core suite or one snapshot-dump case (native and
# emulated). At most $jobs run at once.
shards=$(( jobs * 2 / ${#targets[@]} ))
[ $shards -ge 2 ] || shards=2
[ $shards -le 12 ] || shards=12
tasks=()
for t in "${targets[@]}"; do
  for ((s = 0; s < shards; ++s)); do tasks+=("suite $t $s"); done
done
for ((c = 0; c < ${#cases[@]}; ++c)); do
  tasks+=("dump native $c")
  for t in "${targets[@]}"; do tasks+=("dump $t $c"); done
done

run_task() {  # KIND TARGET INDEX
  local kind=$1 t=$2 i=$3
  if [ "$kind" = suite ]; then
    # Under emulation the long differential campaign of the i386 build is cut to a sample; its
    # every case still runs.
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i GNARF_DIFFERENTIAL_PAIRS=20000 \
      "${emulator[$t]}" "build/cross/$t/build/tests/gnarfelwump-core-tests" --gtest_brief=1 \
      >"$work/$t.suite.$i.log" 2>&1
  else
    local -a c
    read -r -a c <<<"${cases[$i]}"
    mkdir -p "$work/$t/$i"
    if [ "$t" = native ]; then
      build/default/snapshot-dump --clock "${c[0]}" --scroller-frames "${c[1]}" "$work/$t/$i"
    else
      "${emulator[$t]}" "build/cross/$t/build/snapshot-dump" --clock "${c[0]}" --scroller-frames "${c[1]}" "$work/$t/$i"
    fi >"$work/$t.dump.$i.log" 2>&1
  fi
}

running=0
for task in "${tasks[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  # shellcheck disable=SC2086
  (run_task $task; echo $? >"$work/status.${task// /.}") &
  running=$((running + 1))
done
wait

for t in "${targets[@]}"; do
  passed=0 total=0 suite_ok=1
  for ((s = 0; s < shards; ++s)); do
    log=$work/$t.suite.$s.log
    status=$(cat "$work/status.suite.$t.$s" 2>/dev/null || echo 1)
    ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log")
    ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log")
    total=$((total + ${ran:-0}))
    passed=$((passed + ${ok:-0}))
    if [ "$status" != 0 ] || [ -z "$ran" ]; then
      suite_ok=0
      grep -v '^gnarfelwump: ' "$log" | tail -n 30 >&2
    fi
  done
  equal=0
  for ((c = 0; c < ${#cases[@]}; ++c)); do
    if [ "$(cat "$work/status.dump.$t.$c")" = 0 ] && [ "$(cat "$work/status.dump.native.$c")" = 0 ] &&
       [ "$(find "$work/native/$c" -type f | wc -l)" -eq 9 ] && diff -r "$work/native/$c" "$work/$t/$c" >/dev/null; then
      equal=$((equal + 1))
    else
      echo "$t: snapshot-dump --clock ${cases[$c]% *} --scroller-frames ${cases[$c]#* }: DIFFERENT or failed" >&2
      cat "$work/$t.dump.$c.log" >&2
    fi
  done
  [ $suite_ok -eq 1 ] && [ $total -gt 0 ] && [ $equal -eq ${#cases[@]} ] && verdict=ok || { verdict=FAILED; failed=1; }
  echo "$t: $verdict: core tests $passed of $total passed; snapshot-dump equal to x86 in $equal of ${#cases[@]} cases"
done
echo "cross-check: $(( SECONDS - started )) s in all, $jobs jobs"
exit $failed
