#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The options a program's --help lists and those its manual page describes are the same set,
# and the page formats without a warning.   usage: help-matches-man-page.sh PROGRAM PAGE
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

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: formatting warnings:"
  echo "$warnings"
  exit 1
fi
echo "$name: --help and $page list the same $(echo "$from_help" | wc -l) options"
