#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that the C++ lines a change touches are laid out as .clang-format says, and shows how
# they should be. The change is everything between FORMAT_BASE and the working tree: by default
# the last commit and whatever is not committed yet (new files too), which a fresh clone with no
# upstream has as well; FORMAT_BASE=main checks a whole branch. Lines nobody touched are left as
# they are.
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
wrong=$($format_diff -p1 -binary clang-format-14 <<<"$changes")
if [ -n "$wrong" ]; then
  echo "$wrong"
  echo "format: FAIL: lines of this change are not laid out as .clang-format says (above, as they should be;" \
    "clang-format-diff-14 -p1 -i applies it)"
  exit 1
fi
echo "format: the changed lines of $files C++ files are laid out as .clang-format says"
