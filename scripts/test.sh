#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite in the normal build, the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# bounded time each (FUZZ_SECONDS, default 30), and a whole render under valgrind's memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh default
ctest --preset default
bash scripts/build.sh sanitize
ctest --preset sanitize
bash scripts/fuzz.sh
bash scripts/memcheck.sh
