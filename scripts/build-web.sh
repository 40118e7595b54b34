#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing and builds the browser edition with Debian's emscripten:
# build/web/gnarfelwump.html (the page, one file) and the node program beside it. The page's
# icon is the program's, made by the native build (build/default) first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --preset default >/dev/null
cmake --build --preset default --target icons
# Debian's emscripten runs its JavaScript tools on node with Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake --preset web -DGNARF_PAGE_ICON="$PWD/build/default/icons/32x32/gnarfelwump.png" "$@" >/dev/null
cmake --build --preset web
