#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/install-deps.sh against stand-in dpkg-query and apt-get: the play set asks for no
# test tool, installed packages are skipped, without dpkg and apt nothing is installed, and a
# user who is not root and has no sudo is told what to run as root.
#   usage: install-deps.sh SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Stand-ins: dpkg-query reports as installed the packages listed in $work/installed; apt-get
# records its arguments; id says root (no sudo) unless FAKE_UID says otherwise.
mkdir "$work/bin" "$work/empty"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/bash
grep -qx "${!#}" "$WORK/installed" && printf 'install ok installed' || exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/bash
echo "$*" >>"$WORK/apt-get.log"
STUB
printf '#!/bin/bash\necho "${FAKE_UID:-0}"\n' >"$work/bin/id"
chmod +x "$work/bin/"*
for tool in env grep; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
bash_path=$(command -v bash)

run() {  # run PATH SET...: the script's status and output in $status and $out (as user $fake_uid)
  rm -f "$work/apt-get.log"
  status=0
  out=$(env -i WORK="$work" FAKE_UID="${fake_uid:-0}" PATH="$1" "$bash_path" "$script" "${@:2}" 2>&1) || status=$?
}
installs() {  # the packages apt-get was asked to install, one a line
  [ -e "$work/apt-get.log" ] || return 0
  sed -n 's/^install -y -qq --no-install-recommends //p' "$work/apt-get.log" | tr ' ' '\n'
}

# Nothing installed: each set asks for its own packages.
: >"$work/installed"
run "$work/bin" play
[ $status -eq 0 ] || fail "play with nothing installed: status $status: $out"
play=$(installs)
for tool in libgtest-dev libbenchmark-dev valgrind clang-14 xvfb lintian; do
  grep -qx "$tool" <<<"$play" && fail "the play set installs the test tool $tool"
done
grep -qx libsdl2-dev <<<"$play" || fail "the play set does not install libsdl2-dev"
grep -qx dpkg-dev <<<"$play" && fail "the play set installs dpkg-dev"
run "$work/bin" package
package_set=$(installs)
# The package's build runs the fast tests, so it needs googletest, but no tool of the other tiers.
for p in $play build-essential dpkg-dev debhelper libgtest-dev lintian file; do
  grep -qx "$p" <<<"$package_set" || fail "the package set does not install $p"
done
for p in valgrind xvfb chromium; do
  grep -qx "$p" <<<"$package_set" && fail "the package set installs the test tool $p"
done
run "$work/bin" test
test_set=$(installs)
for p in $package_set valgrind libgtest-dev; do
  grep -qx "$p" <<<"$test_set" || fail "the test set does not install $p"
done
run "$work/bin"
[ "$(installs)" = "$test_set" ] || fail "no argument does not install the test set"

# Everything installed: nothing to do, apt-get is not run.
echo "$test_set" >"$work/installed"
run "$work/bin" test
[ $status -eq 0 ] && [ ! -e "$work/apt-get.log" ] || fail "with everything installed apt-get ran or status $status"

# One missing: only that one is asked for.
grep -vx valgrind <<<"$test_set" >"$work/installed"
run "$work/bin" test
[ "$(installs)" = valgrind ] || fail "with valgrind missing it installed: $(installs)"

# No dpkg and no apt: status 0, one line naming what to get by hand, nothing run. Every
# library CMake requires is named; the test set names its tools as well.
for set in play package test; do
  run "$work/empty" $set
  [ $status -eq 0 ] || fail "without apt ($set): status $status"
  [ "$(wc -l <<<"$out")" -eq 1 ] || fail "without apt ($set): not one line: $out"
  for library in SDL2 libX11 libpng giflib CLI11 zlib console-data; do
    grep -q "$library" <<<"$out" || fail "without apt ($set): the line does not name $library: $out"
  done
  [ -e "$work/apt-get.log" ] && fail "without apt ($set): apt-get ran"
done
run "$work/empty" play
grep -q libgtest-dev <<<"$out" && fail "without apt (play): the line names the test tools: $out"
run "$work/empty" test
for tool in libgtest-dev valgrind xvfb lintian; do
  grep -q "$tool" <<<"$out" || fail "without apt (test): the line does not name $tool: $out"
done

# Not root and no sudo: status 1, one line with the command to run as root, nothing run.
grep -vx valgrind <<<"$test_set" >"$work/installed"
fake_uid=1000 run "$work/bin" test
[ $status -eq 1 ] || fail "not root without sudo: status $status, not 1"
[ "$(wc -l <<<"$out")" -eq 1 ] && grep -q 'as root run: apt-get install --no-install-recommends valgrind$' <<<"$out" \
  || fail "not root without sudo: not one line with the command: $out"
[ -e "$work/apt-get.log" ] && fail "not root without sudo: apt-get ran"
# With sudo it runs apt-get through sudo.
printf '#!/bin/bash\necho "sudo" >>"$WORK/sudo.log"\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/sudo"
fake_uid=1000 run "$work/bin" test
[ "$(installs)" = valgrind ] && [ -s "$work/sudo.log" ] || fail "not root with sudo: $(installs), $out"
rm "$work/bin/sudo"

run "$work/bin" everything
[ $status -eq 2 ] || fail "an unknown set: status $status, not 2"

[ $failed -eq 0 ] && echo "install-deps: sets, skipping, the no-apt and the no-sudo cases as expected"
exit $failed
