#!/usr/bin/env bash
# Run as: environment_check_test.sh <test_environment.txt> <test program>...
#
# Every test program refuses to run its tests in the tests' environment
# with any one variable of it missing, or set to a value that starts with
# the right one but is not it, and says which, before its first test and
# with a failure ctest counts as one: a variable dropped from the list the
# run sets, or set wrong, fails the run instead of passing on what the
# machine gives.
#
# Each program runs with a filter that selects none of its tests, as ctest
# runs each with a filter of its own: one that runs instead of refusing
# ends at once, passing, and is named, and one that does not end within the
# bound is ended and named. A round's programs run side by side.
set -uo pipefail
list=${1:?usage: $0 test_environment.txt program...}
shift
bound=20
mapfile -t variables <"$list"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
starts() { awk -v s="$1" 'index($0, s) == 1 { found = 1 } END { exit !found }'; }
failures=0
for dropped in "${variables[@]}"; do
  name=${dropped%%=*}
  others=()
  for variable in "${variables[@]}"; do [ "$variable" = "$dropped" ] || others+=("$variable"); done
  for change in unset wrong; do
    if [ $change = unset ]; then
      set=()
      line="  $name is unset; it must be "
    else
      set=("${dropped}x")
      line="  $name is ${dropped#*=}x; it must be "
    fi
    for i in $(seq 1 $#); do
      program=${!i}
      (
        timeout -k 5 "$bound" env -u "$name" "${others[@]}" "${set[@]}" "$program" "--gtest_filter=-*" >"$work/$i" 2>&1
        echo $? >"$work/$i.status"
      ) &
    done
    wait
    for i in $(seq 1 $#); do
      program=${!i}
      output=$(<"$work/$i")
      status=$(<"$work/$i.status")
      what="$(basename "$program") with $name $change"
      if [ "$status" -eq 0 ]; then
        echo "$what: ran instead of refusing:"; head -n 20 <<<"$output"; failures=$((failures + 1))
      elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "$what: did not end within $bound s, and was ended"; failures=$((failures + 1))
      elif ! starts "$line" <<<"$output"; then
        echo "$what: the output does not say '$line…':"; head -n 20 <<<"$output"; failures=$((failures + 1))
      elif grep -qE '^\[[ =A-Z]+\]' <<<"$output"; then
        # A test gtest reports skipped is one ctest counts as passed.
        echo "$what: gtest's run began:"; head -n 20 <<<"$output"; failures=$((failures + 1))
      elif [ "$(grep -c '^  [A-Z_]* is ' <<<"$output")" -ne 1 ]; then
        echo "$what: more than $name named:"; head -n 20 <<<"$output"; failures=$((failures + 1))
      fi
    done
  done
done
[ "$failures" -eq 0 ] && echo "${#variables[@]} variables, each refused unset and set wrong by $# programs"
exit $((failures > 0))
