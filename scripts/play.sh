#!/usr/bin/env bash
# Builds the game and its demo data (nothing else: the tests and benchmarks
# are built by scripts/test.sh) and starts it. CMAKE_BUILD_PARALLEL_LEVEL
# limits the build's parallel jobs; unset, the build uses every core.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=()
if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then jobs=(-j "$CMAKE_BUILD_PARALLEL_LEVEL"); fi
cmake --preset default
cmake --build --preset default "${jobs[@]}" --target vostrelane demo_data
exec build/default/game/vostrelane "$@"
