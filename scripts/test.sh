#!/usr/bin/env bash
# Builds everything with warnings as errors, checks the formatting of every
# C++ file and the small clang-tidy set, and runs every test,
# then runs them again, shuffled, under AddressSanitizer and
# UndefinedBehaviorSanitizer,
# then the fuzz targets for a short, bounded time, then cross-builds the window
# framework for Windows and runs its tests under Wine. CMAKE_BUILD_PARALLEL_LEVEL
# limits the parallel jobs of the builds and the tests (every core unset).
# Each stage prints its wall time as it ends, or as it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 4)}

# shellcheck source=scripts/stages.sh
source scripts/stages.sh

# CTest runs each test in a process of its own; this runs every test program
# once more in shuffled order, so a test that leans on what another left
# behind fails. Each program runs as eight processes, each with an eighth
# of its tests (gtest's shards), so its longest tests seldom fall in one
# process one after another; scripts/run-part.sh runs one. The tests get the
# environment ctest gives them (tests/CMakeLists.txt writes it beside them).
# The seed is printed for the rerun (VOSTRELANE_TEST_SEED=N gives it back).
# The sanitizer run checks for leaks as its test preset does, with the same
# suppressions for what the graphics and sound libraries keep for the life
# of the process. Each part has a bound of its own: a part that runs past
# it is ended and named, with the test it was in. On a machine carrying
# twice its cores of other work the longest part took 174 s in the ci build
# (one of test_replay's) and 321 s under the sanitizers (one of
# test_mkdemo's, with the meadow's balance fights). The bounds keep well
# over twice that, and still end a hung part inside CI's own limit. Each part's wall time goes to
# build/<preset>/shuffled_times.txt (run-part.sh's TIMES); the stage names
# its three longest, failed or not.
suppressions="$PWD/tests/lsan.supp"
seed=${VOSTRELANE_TEST_SEED:-$(($(date +%s) % 99991 + 1))}
shards=8
shuffled() {
  echo "test programs in $shards shuffled parts each, with --gtest_random_seed=$seed ($1, $2 s a part)"
  local runner="$PWD/scripts/run-part.sh" times="$PWD/build/$1/shuffled_times.txt" status=0
  : >"$times"
  find "$PWD/build/$1/bin" -maxdepth 1 -name 'test_*' -type f -perm -u+x | sort |
    while read -r program; do
      for ((part = 0; part < shards; ++part)); do echo "$program $part"; done
    done |
    (cd "build/$1/tests" && env $(cat test_environment.txt) ASAN_OPTIONS=detect_leaks=1 \
      LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
      SEED="$seed" GTEST_TOTAL_SHARDS="$shards" BOUND="$2" TIMES="$times" \
      xargs -P "$jobs" -n 2 "$runner") || status=$?
  echo "the longest parts ($1):"
  longest_parts "$times"
  return "$status"
}

stage build
cmake --preset ci
cmake --build --preset ci -j "$jobs"
stage style
scripts/check-style.sh "$jobs"
stage ctest
ctest --preset ci -j "$jobs"
stage "shuffled ci"
shuffled ci 900

# Under the sanitizers every test runs once, in the shuffled parts with the
# leak checker on: each test alone in a process of its own is already the
# ci build's ctest run, and a second whole sanitizer pass would double the
# longest stage of the run for no fault the first does not catch.
stage "sanitizer build"
cmake --preset debug
cmake --build --preset debug -j "$jobs"
stage "shuffled debug"
shuffled debug 4200

if [ -f tests/fuzz/CMakeLists.txt ]; then
  stage fuzz
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  ctest --preset fuzz -L fuzz -j "$jobs"
fi

# The window framework: its own Windows target (MinGW-w64), its tests run
# under Wine on a virtual display, each with a time limit, and the whole
# step bounded so a hung Wine cannot stall the run.
stage Wine
cmake -S winui -B build/winui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/winui/mingw-w64-x86_64.cmake" -DVOSTRELANE_WERROR=ON
cmake --build build/winui -j "$jobs"
timeout -k 10 600 xvfb-run -a ctest --test-dir build/winui -j 4 --output-on-failure
stage ""
