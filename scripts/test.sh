#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then runs
# them again under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# fuzz targets for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 4)

cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

if [ -f tests/fuzz/CMakeLists.txt ]; then
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz -L fuzz -j "$jobs"
fi
