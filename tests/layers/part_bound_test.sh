#!/usr/bin/env bash
# scripts/run-part.sh on small scripted programs standing in for a test
# program's part: one that passes, one that fails, one that hangs, one that
# will not end on the first signal, and one whose leak checker's tracer
# crashes in the shuffled order only. Each case gives the runner's exit
# status, a line its output must hold, and the longest it may take; every
# part's wall time, whatever its end, is recorded for the stage.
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
  output=$(cd "$work" && SEED=77 GTEST_TOTAL_SHARDS=4 BOUND=$bound TIMES="$work/times.txt" \
    timeout -k 2 25 "$runner" "$work/$program" 1 2>&1)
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
# A line a part: its seconds, its program and its part; a part ended at its
# bound took the bound at least, one that would not end ten seconds more.
# program | seconds at least | seconds at most
times=("passes|0|5" "fails|0|5" "hangs|$bound|8" "deaf|$((bound + 10))|18" "tracer|0|5")
for row in "${times[@]}"; do
  IFS='|' read -r program least most <<<"$row"
  recorded=$(awk -v program="$program" '$2 == program && $3 == 1 { print $1 }' "$work/times.txt" 2>/dev/null)
  if [ "$(wc -w <<<"$recorded")" -ne 1 ]; then
    echo "$program: not one time recorded for part 1 but \"$recorded\":"; cat "$work/times.txt"; failures=$((failures + 1))
  elif ! awk -v s="$recorded" -v least="$least" -v most="$most" 'BEGIN { exit !(s >= least && s <= most) }'; then
    echo "$program: part 1 recorded as $recorded s, not within $least to $most s"; failures=$((failures + 1))
  fi
done
[ -f "$work/tracer.shuffled.1.log.tracer" ] || { echo "tracer: the crashed run's log was not kept"; failures=$((failures + 1)); }
exit $((failures > 0))
