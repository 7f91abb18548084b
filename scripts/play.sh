#!/usr/bin/env bash
# Builds the game and its demo data (nothing else: the tests and benchmarks
# are built by scripts/test.sh) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --target vostrelane demo_data
exec build/default/game/vostrelane "$@"
