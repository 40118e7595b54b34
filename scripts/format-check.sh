#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that the C++ lines a change touches are laid out as .clang-format says, and shows how
# they should be. The change is everything between FORMAT_BASE and the working tree: by default
# the last commit and whatever is not committed yet (new files too), which a fresh clone with no
# upstream has as well; FORMAT_BASE=main checks a whole branch. Only what clang-format would
# change on a line the change touched counts: it reformats the whole statement around such a line
# (a table of cases, say), and the untouched lines of it are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
format_diff=clang-format-diff-14
command -v $format_diff >/dev/null || { echo "format: $format_diff is missing (clang-format-14; scripts/install-deps.sh test)" >&2; exit 1; }
command -v git >/dev/null || { echo "format: git is missing (scripts/install-deps.sh test)" >&2; exit 1; }
if [ -n "${FORMAT_BASE:-}" ]; then
  base=$(git merge-base "$FORMAT_BASE" HEAD)
elif git rev-parse -q --verify HEAD~1 >/dev/null; then
  base=HEAD~1
else  # the first commit: all of it
  base=$(git hash-object -t tree /dev/null)
fi
sources=('*.cpp' '*.h')
changes=$(
  git diff -U0 --no-color "$base" -- "${sources[@]}"
  git ls-files -z --others --exclude-standard -- "${sources[@]}" \
    | while IFS= read -r -d '' file; do git diff --no-index -U0 --no-color /dev/null "$file" || true; done
)
files=$(grep -c '^+++ b/' <<<"$changes" || true)
# The lines the change touched, as FILE:LINE, then clang-format's hunks that alter one of them.
touched=$(awk '/^\+\+\+ b\// { file = substr($2, 3) }
  /^@@ / { split($3, a, ","); n = (a[2] == "" ? 1 : a[2]); for (i = 0; i < (n ? n : 1); i++) print file ":" (substr(a[1], 2) + i) }' \
  <<<"$changes")
# (The touched lines go to awk as a file: a large change is more than an argument may hold.)
wrong=$($format_diff -p1 -binary clang-format-14 <<<"$changes" | awk '
  NR == FNR { mine[$0] = 1; next }
  function flush() { if (hit) printf "%s", hunk; hunk = ""; hit = 0 }
  /^--- / { flush(); file = $2; header = $0 "\n"; next }
  /^\+\+\+ / { header = header $0 "\n"; next }
  /^@@ / { flush(); split($2, a, ","); line = -a[1]; hunk = header $0 "\n"; next }
  { hunk = hunk $0 "\n"
    if (/^-/) { if ((file ":" line) in mine) hit = 1; line++ } else if (!/^\+/) line++ }
  END { flush() }' <(printf '%s\n' "$touched") -)
if [ -n "$wrong" ]; then
  echo "$wrong"
  echo "format: FAIL: lines of this change are not laid out as .clang-format says (above, as they should be;" \
    "clang-format-diff-14 -p1 -i applies it)"
  exit 1
fi
echo "format: the changed lines of $files C++ files are laid out as .clang-format says"
