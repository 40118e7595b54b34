#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The options a program's --help lists and those its manual page describes are the same set, so
# are its host keys (with the README's), and the page formats without a warning.
#   usage: help-matches-man-page.sh PROGRAM PAGE
set -euo pipefail
program=$1 page=$2
name=$(basename "$program")

# --help: the first column of each line under "Options:", e.g. "-h,--help" or "--clock".
from_help=$("$program" --help | awk '
  /^[A-Za-z].*:$/ { inside = ($0 == "Options:"); next }
  inside && /^ +-/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }' | sort -u)

# The page: the tag line after each .TP in the OPTIONS section, e.g. ".BR \-h \", \" \-\-help".
from_page=$(awk '
  /^\.SH / { inside = ($0 == ".SH OPTIONS"); next }
  inside && tag { gsub(/\\-/, "-"); print; tag = 0; next }
  inside && /^\.TP/ { tag = 1 }' "$page" | grep -oE '(^|[ "])--?[A-Za-z][-A-Za-z0-9]*' | tr -d ' "' | sort -u)

[ -n "$from_help" ] || { echo "$name --help lists no options"; exit 1; }
[ -n "$from_page" ] || { echo "$page describes no options"; exit 1; }
if [ "$from_help" != "$from_page" ]; then
  echo "$name: --help and $page disagree (< only in --help, > only in the page):"
  diff <(echo "$from_help") <(echo "$from_page") | grep '^[<>]'
  exit 1
fi

# The host keys, where the program has them: the chords (Ctrl+Q, Alt+=) that begin the lines
# under "Keys:" in --help, tag the entries of the page's KEYS section, and fill the first column
# of the README's first key table are the same set.
chords() { { grep -oE '(Ctrl|Alt)\+([A-Za-z0-9]+|=|-|\+)' || true; } | sort -u; }
keys_help=$("$program" --help | awk '
  /^[A-Za-z].*:$/ { inside = ($0 == "Keys:"); next }
  inside && /^  [A-Z]/ { sub(/^  /, ""); sub(/  .*/, ""); print }' | chords)
if [ -n "$keys_help" ]; then
  keys_page=$(awk '
    /^\.SH / { inside = ($0 == ".SH KEYS"); next }
    inside && tag { gsub(/\\-/, "-"); print; tag = 0; next }
    inside && /^\.TP/ { tag = 1 }' "$page" | chords)
  readme=$(dirname "$0")/../../README.md
  keys_readme=$(awk '
    /^\| key \| what it does \|$/ { inside = 1; next }
    inside && !/^\|/ { exit }
    inside { split($0, cells, "|"); print cells[2] }' "$readme" | chords)
  for other in page readme; do
    eval "theirs=\$keys_$other"
    if [ "$keys_help" != "$theirs" ]; then
      echo "$name: the keys of --help and the $other disagree (< only in --help, > only in the $other):"
      diff <(echo "$keys_help") <(echo "$theirs") | grep '^[<>]'
      exit 1
    fi
  done
fi

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: formatting warnings:"
  echo "$warnings"
  exit 1
fi
echo "$name: --help and $page list the same $(echo "$from_help" | wc -l) options${keys_help:+ and $(echo "$keys_help" | wc -l) keys}"
