#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then runs
# them again under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# fuzz targets for a short, bounded time, then cross-builds the window
# framework for Windows and runs its tests under Wine. CMAKE_BUILD_PARALLEL_LEVEL
# limits the parallel jobs of the builds and the tests (every core unset).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 4)}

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

# The window framework: its own Windows target (MinGW-w64), its tests run
# under Wine on a virtual display, each with a time limit, and the whole
# step bounded so a hung Wine cannot stall the run.
cmake -S winui -B build/winui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/winui/mingw-w64-x86_64.cmake" -DVOSTRELANE_WERROR=ON
cmake --build build/winui -j "$jobs"
timeout -k 10 600 xvfb-run -a ctest --test-dir build/winui -j 4 --output-on-failure
