#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what playing needs (no test tools), builds the player, and plays the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play
cmake --preset play >/dev/null
cmake --build --preset play --target gnarfelwump  # only the player: quicker to a first start
exec ./build/play/gnarfelwump "$@"
