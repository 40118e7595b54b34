#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing and builds the browser edition with Debian's emscripten:
# build/web/gnarfelwump.html (the page, one file) and the node program beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
# Debian's emscripten runs its JavaScript tools on node with Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake --preset web "$@" >/dev/null
cmake --build --preset web
