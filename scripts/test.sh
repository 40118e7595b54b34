#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what is missing, checks the layout of the C++ lines the last commit and the uncommitted
# work touch (scripts/format-check.sh), builds, runs clang-tidy over the sources
# (scripts/tidy.sh), and runs every test: the suite in the normal build (with the
# browser page of the web build in headless Chromium), the core suite and the pictures of the
# arm64, armhf, i386 and s390x builds under qemu against the x86 ones, the core suite built with
# clang 14 (host and software extended type), the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a fixed total time
# (scripts/fuzz.sh), a whole render under valgrind's memcheck, and the Debian packages built twice
# in two folders and compared byte for byte, and through lintian (in CI, CI=true, also installed,
# run and removed again). The suites run as many tests at once as there are cores (TEST_JOBS to
# choose).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TEST_JOBS:-$(nproc)}
bash scripts/install-deps.sh test
bash scripts/format-check.sh
bash scripts/build-web.sh
bash scripts/build.sh default
bash scripts/tidy.sh
ctest --preset default -j "$jobs"
bash scripts/cross-check.sh
bash scripts/clang-check.sh
if [ "${CI:-}" = true ]; then bash scripts/package.sh --check --install; else bash scripts/package.sh --check; fi
bash scripts/build.sh sanitize
ctest --preset sanitize -j "$jobs"
bash scripts/fuzz.sh
bash scripts/memcheck.sh
