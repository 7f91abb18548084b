# shellcheck shell=bash
# Sourced by scripts/test.sh: its stages, each with its wall time printed as
# it ends or as the run fails in it, and the longest of the shuffled parts.

stage_name=
stage_begun=0
stage() { # the next stage's name, or none at the end: ends the one running
  local now
  now=$(date +%s)
  if [ -n "$stage_name" ]; then echo "== stage $stage_name took $((now - stage_begun)) s"; fi
  stage_name=$1
  stage_begun=$now
  if [ -n "$stage_name" ]; then echo "== stage $stage_name"; fi
}
trap 'if [ -n "$stage_name" ]; then echo "== stage $stage_name failed after $(($(date +%s) - stage_begun)) s"; fi' EXIT

# The three longest parts of a file of "seconds program part" lines
# (scripts/run-part.sh's TIMES), the longest first.
longest_parts() { # file
  sort -k1,1 -rn "$1" | head -n 3 | awk '{ printf "  %8.1f s  %s part %d\n", $1, $2, $3 }'
}
