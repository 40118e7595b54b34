#!/usr/bin/env bash
# Installs what is missing, builds, and plays the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh default >/dev/null
exec ./build/default/gnarfelwump "$@"
