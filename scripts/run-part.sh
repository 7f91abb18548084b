#!/bin/sh
# One shuffled part of a test program, as scripts/test.sh runs it:
#   SEED=n GTEST_TOTAL_SHARDS=k BOUND=seconds run-part.sh program part
# Its output goes to program.shuffled.part.log beside the program; on a
# failure the log's end is shown with the line that runs the part again. A
# part that runs past its bound is ended (killed 10 s after, if it will not
# end) and named with the test it was in. When the leak checker's own tracer
# crashes after every test passed ("Tracer caught signal"), the part runs
# once more in the tests' written order, as the same order crashes it again.
# With TIMES=file, the part's wall time, whatever its end, is added to the
# file as a line "seconds program part" (seconds to a tenth), for the stage
# to name its longest parts.
program=$1
part=$2
log="$program.shuffled.$part.log"
rerun="GTEST_TOTAL_SHARDS=$GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX=$part --gtest_shuffle --gtest_random_seed=$SEED"
run() { GTEST_SHARD_INDEX="$part" timeout -k 10 "$BOUND" "$program" $1 >"$log" 2>&1; }
begun=$(date +%s%N)
run "--gtest_shuffle --gtest_random_seed=$SEED"
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ "$status" -ne 137 ] && grep -q "^Tracer caught signal" "$log" &&
  ! grep -q "^\[  FAILED  \]" "$log"; then
  mv "$log" "$log.tracer"
  run ""
  status=$?
fi
if [ -n "${TIMES:-}" ]; then
  tenths=$((($(date +%s%N) - begun) / 100000000))
  # One short line a write: the parts running beside it append to the same
  # file.
  echo "$((tenths / 10)).$((tenths % 10)) $(basename "$program") $part" >>"$TIMES"
fi
[ "$status" -eq 0 ] && exit 0
tail -n 60 "$log"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "$program part $part ran past its bound of $BOUND s and was ended, in" \
    "$(grep "^\[ RUN      \]" "$log" | tail -n 1 | cut -c 14-) ($rerun)"
else
  echo "$program failed with $rerun"
fi
exit 1
