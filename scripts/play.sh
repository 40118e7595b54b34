#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what playing needs (no test tools), builds both programs (the player and the render,
# without tests and benchmarks), and plays the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play
cmake --preset play >/dev/null
cmake --build --preset play --target gnarfelwump gnarfelwump-render
echo "play.sh: the programs are in $PWD/build/play (export PATH=\"$PWD/build/play:\$PATH\" to call them by name)" >&2
exec ./build/play/gnarfelwump "$@"
