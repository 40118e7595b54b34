#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/install-deps.sh against stand-in dpkg-query and apt-get: the play set asks for no
# test tool, installed packages are skipped, and without dpkg and apt nothing is installed.
#   usage: install-deps.sh SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Stand-ins: dpkg-query reports as installed the packages listed in $work/installed; apt-get
# records its arguments; id says root, so no sudo.
mkdir "$work/bin" "$work/empty"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/bash
grep -qx "${!#}" "$WORK/installed" && printf 'install ok installed' || exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/bash
echo "$*" >>"$WORK/apt-get.log"
STUB
printf '#!/bin/bash\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*
for tool in env grep; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
bash_path=$(command -v bash)

run() {  # run PATH SET...: the script's status and output in $status and $out
  rm -f "$work/apt-get.log"
  status=0
  out=$(env -i WORK="$work" PATH="$1" "$bash_path" "$script" "${@:2}" 2>&1) || status=$?
}
installs() { sed -n 's/^install -y -qq --no-install-recommends //p' "$work/apt-get.log" 2>/dev/null | tr ' ' '\n'; }

# Nothing installed: each set asks for its own packages.
: >"$work/installed"
run "$work/bin" play
[ $status -eq 0 ] || fail "play with nothing installed: status $status: $out"
play=$(installs)
for tool in libgtest-dev libbenchmark-dev valgrind clang-14 xvfb lintian; do
  grep -qx "$tool" <<<"$play" && fail "the play set installs the test tool $tool"
done
grep -qx libsdl2-dev <<<"$play" || fail "the play set does not install libsdl2-dev"
run "$work/bin" test
test_set=$(installs)
for p in $play valgrind libgtest-dev; do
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

# No dpkg and no apt: status 0, one line naming what to get by hand, nothing run.
for set in play test; do
  run "$work/empty" $set
  [ $status -eq 0 ] || fail "without apt ($set): status $status"
  [ "$(wc -l <<<"$out")" -eq 1 ] || fail "without apt ($set): not one line: $out"
  grep -q 'SDL2' <<<"$out" || fail "without apt ($set): the line names no packages: $out"
  [ -e "$work/apt-get.log" ] && fail "without apt ($set): apt-get ran"
done

run "$work/bin" everything
[ $status -eq 2 ] || fail "an unknown set: status $status, not 2"

[ $failed -eq 0 ] && echo "install-deps: sets, skipping and the no-apt case as expected"
exit $failed
