#!/usr/bin/env bash
# Builds the game with its demo data and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
exec build/default/game/vostrelane "$@"
