#!/usr/bin/env bash
# scripts/run-part.sh on small scripted programs standing in for a test
# program's part: one that passes, one that fails, one that hangs, one that
# will not end on the first signal, and one whose leak checker's tracer
# crashes in the shuffled order only. Each case gives the runner's exit
# status, a line its output must hold, and the longest it may take.
set -uo pipefail
runner=$(realpath "${1:?usage: $0 path/to/run-part.sh}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vostrelane-part-bound.XXXXXX")
# A runner that lost its bound leaves its scripted parts running: they go
# with the folder.
trap 'pkill -KILL -f "$work/" 2>/dev/null; rm -rf "$work"' EXIT

fake() { # name, then the body of the fake program
  printf '#!/bin/sh\n%s\n' "$2" >"$work/$1"
  chmod +x "$work/$1"
}
fake passes 'echo "[ RUN      ] Scratch.Passes"; echo "[       OK ] Scratch.Passes"'
fake fails 'echo "[ RUN      ] Scratch.Fails"; echo "[  FAILED  ] Scratch.Fails"; exit 1'
fake hangs 'echo "[ RUN      ] Scratch.First"; echo "[ RUN      ] Scratch.WaitsForEver"; exec sleep 1000'
fake deaf 'trap "" TERM; echo "[ RUN      ] Scratch.IgnoresTheSignal"; while :; do sleep 1; done'
fake tracer 'case "$*" in *--gtest_shuffle*) echo "Tracer caught signal 11"; exit 1;; esac; echo "[  PASSED  ] 2 tests."'

bound=2
failures=0
# program | status | a line of its output | seconds at most
cases=(
  "passes|0||5"
  "fails|1|fails failed with GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=1 --gtest_shuffle --gtest_random_seed=77|5"
  "hangs|1|hangs part 1 ran past its bound of $bound s and was ended, in Scratch.WaitsForEver (GTEST_TOTAL_SHARDS=4 GTEST_SHARD_INDEX=1 --gtest_shuffle --gtest_random_seed=77)|8"
  "deaf|1|deaf part 1 ran past its bound of $bound s and was ended, in Scratch.IgnoresTheSignal|18"
  "tracer|0||5"
)
for row in "${cases[@]}"; do
  IFS='|' read -r program status line most <<<"$row"
  begun=$(date +%s)
  # Bounded here too, so a runner that lost its bound fails this case
  # instead of stalling the test.
  output=$(cd "$work" && SEED=77 GTEST_TOTAL_SHARDS=4 BOUND=$bound timeout -k 2 25 "$runner" "$work/$program" 1 2>&1)
  got=$?
  took=$(($(date +%s) - begun))
  if [ "$got" -ne "$status" ]; then
    echo "$program: the runner ended with $got, not $status:"; echo "$output"; failures=$((failures + 1))
  elif [ -n "$line" ] && ! grep -qF -- "$line" <<<"$output"; then
    echo "$program: the runner's output lacks \"$line\":"; echo "$output"; failures=$((failures + 1))
  elif [ "$took" -gt "$most" ]; then
    echo "$program: the part took $took s, past the $most s its bound of $bound s allows"; failures=$((failures + 1))
  else
    echo "$program: ended with $got in $took s"
  fi
done
[ -f "$work/tracer.shuffled.1.log.tracer" ] || { echo "tracer: the crashed run's log was not kept"; failures=$((failures + 1)); }
exit $((failures > 0))
