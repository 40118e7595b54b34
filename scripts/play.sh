#!/usr/bin/env bash
# Installs what is missing, builds, and plays the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target gnarfelwump  # only the player: quicker to a first start
exec ./build/default/gnarfelwump "$@"
