#!/usr/bin/env bash
# Runs scripts/test.sh's shuffled parts of one build's test programs once per
# seed, to find tests that lean on what another left behind:
#   SEEDS="11 76834" scripts/sweep-order.sh ci|debug [test_program...]
# (every program when none is named; the build made beforehand). The runner
# is test.sh's own, read from it. Each seed's logs are kept in
# build/sweep/<build>/<seed>/ and a line per seed is added to
# build/sweep/results.txt: seed, build, programs, and the failed tests.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: SEEDS="..." $0 ci|debug [test_program...]}
shift
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-6}
eval "$(sed -n '/^suppressions=/p;/^shards=/p;/^shuffled() {/,/^}/p' scripts/test.sh)"

# The runner takes every program in build/<name>/bin: a folder of links to
# the chosen ones and to the tools beside them, working in the build's own
# tests folder.
view="sweep-$build-$$" # runs of one build side by side
rm -rf "build/$view" && mkdir -p "build/$view/bin" && ln -s "../$build/tests" "build/$view/tests"
programs=("$@")
[ ${#programs[@]} -gt 0 ] || mapfile -t programs < <(cd "build/$build/bin" &&
  find . -maxdepth 1 -name 'test_*' -type f -perm -u+x -printf '%f\n' | sort)
for program in "${programs[@]}"; do ln "build/$build/bin/$program" "build/$view/bin/$program"; done
for tool in "build/$build/bin/"*; do
  case ${tool##*/} in test_*) ;; *) ln -s "$PWD/$tool" "build/$view/bin/" ;; esac
done

for seed in ${SEEDS:?}; do
  shuffled "$view" "${BOUND:-4200}" >/dev/null
  logs="build/sweep/$build/$seed"
  rm -rf "$logs" && mkdir -p "$logs" && mv "build/$view/bin/"*.log "$logs/"
  failed=$(cd "$logs" && grep -h '^\[  FAILED  \] [^ ]*[.]' ./*.log | sed 's/ (.*//; s/.*\] //' | sort -u | tr '\n' ' ')
  echo "$seed $build ${programs[*]}: ${failed:-passed}" | tee -a build/sweep/results.txt
done
rm -rf "build/$view"
