#!/usr/bin/env bash
# Run as: environment_check_test.sh <test_environment.txt> <test program>...
#
# Every test program refuses to run its tests in the tests' environment
# with any one variable of it missing, and says which, before its first
# test and with a failure ctest counts as one: a variable dropped from the
# list the run sets fails the run instead of passing on what the machine
# gives.
set -uo pipefail
list=${1:?usage: $0 test_environment.txt program...}
shift
mapfile -t variables <"$list"
failures=0
for dropped in "${variables[@]}"; do
  name=${dropped%%=*}
  others=()
  for variable in "${variables[@]}"; do [ "$variable" = "$dropped" ] || others+=("$variable"); done
  for program in "$@"; do
    output=$(env -u "$name" "${others[@]}" "$program" 2>&1)
    status=$?
    what="$(basename "$program") without $name"
    if [ "$status" -eq 0 ]; then
      echo "$what: passed"; failures=$((failures + 1))
    elif ! grep -q "^  $name is unset; it must be " <<<"$output"; then
      echo "$what: the output does not name $name:"; head -n 20 <<<"$output"; failures=$((failures + 1))
    elif grep -qE '^\[ +(RUN|SKIPPED) ' <<<"$output"; then
      # A test gtest reports skipped is one ctest counts as passed.
      echo "$what: tests ran or were skipped:"; head -n 20 <<<"$output"; failures=$((failures + 1))
    elif [ "$(grep -c '^  [A-Z_]* is ' <<<"$output")" -ne 1 ]; then
      echo "$what: more than $name named:"; head -n 20 <<<"$output"; failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] && echo "${#variables[@]} variables, each refused by $# programs"
exit $((failures > 0))
