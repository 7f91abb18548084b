#!/usr/bin/env bash
# Run as: stages_test.sh <scripts/stages.sh> <scratch folder>
#
# scripts/test.sh's stages on a clock set here: each stage's time is its
# own, from its start to the next one's (or to the failure that ends the
# run in it), and the longest shuffled parts are named longest first, by
# their seconds as numbers.
set -uo pipefail
stages=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2/stages_check
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
failures=0

expect() { # what expected actual
  if [ "$2" != "$3" ]; then
    printf '%s:\n--- expected\n%s\n--- printed\n%s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# A run whose clock reads each time what the file says: stages of 30, 5 and
# 2 s, and one that fails after 12 s.
run() { # the stages' script, as test.sh would run them
  STAGES="$stages" CLOCK="$work/clock" bash -c '
    date() { cat "$CLOCK"; }
    at() { echo "$1" >"$CLOCK"; }
    set -e
    at 1000
    source "$STAGES"
    '"$1"
}
expect "stages that end" "== stage build
== stage build took 30 s
== stage ctest
== stage ctest took 5 s
== stage fuzz
== stage fuzz took 2 s" "$(run 'stage build; at 1030; stage ctest; at 1035; stage fuzz; at 1037; stage ""')"
expect "a stage that fails" "== stage build
== stage build took 30 s
== stage ctest
== stage ctest failed after 12 s" "$(run 'stage build; at 1030; stage ctest; at 1042; false; stage ""')"
expect "a run that fails before its first stage" "" "$(run 'false; stage build')"

listed() { # the longest parts of $work/times, as the stage prints them
  # shellcheck source=scripts/stages.sh
  source "$stages" && trap - EXIT && longest_parts "$work/times"
}
# Seconds whose order as text is not their order as numbers, and a tie.
printf '%s\n' "9.5 test_base 3" "174.2 test_replay 1" "12.0 test_shell 0" "0.4 test_input 7" "88.8 test_mkdemo 2" \
  "100.0 test_field 5" "12.0 test_audio 4" >"$work/times"
expect "the longest parts" "     174.2 s  test_replay part 1
     100.0 s  test_field part 5
      88.8 s  test_mkdemo part 2" "$(listed)"
printf '%s\n' "3.1 test_base 0" "0.7 test_base 1" >"$work/times"
expect "fewer parts than three" "       3.1 s  test_base part 0
       0.7 s  test_base part 1" "$(listed)"
: >"$work/times"
expect "no part" "" "$(listed)"

if [ $failures -gt 0 ]; then
  echo "$failures fault(s) in scripts/test.sh's stages"
  exit 1
fi
