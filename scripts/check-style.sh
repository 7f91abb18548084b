#!/usr/bin/env bash
# The house rules that a tool can check: the repository's .clang-format on
# the files a change touches, and .clang-tidy's small set on src/actions and
# src/screens (over the compile commands of build/ci, so after its build).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc 2>/dev/null || echo 4)}

# What "a change" is: on a branch, everything since it left main, committed
# or not; on main itself (CI tests a fresh clone of it), the last commit.
# Without history to compare with (no git, or a single commit) there is no
# change to speak of and nothing is checked.
touched_files() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  local base=""
  if git rev-parse -q --verify main >/dev/null && ! git merge-base --is-ancestor HEAD main; then
    base=$(git merge-base HEAD main)
  elif git rev-parse -q --verify HEAD^1 >/dev/null; then
    base=HEAD^1
  else
    echo "check-style: no earlier commit to compare with; formatting not checked" >&2
    return 0
  fi
  { git diff --name-only --diff-filter=d "$base" --; git ls-files -o --exclude-standard; } | sort -u
}

mapfile -t sources < <(touched_files | grep -E '\.(cpp|h)$' || true)
if [ ${#sources[@]} -gt 0 ]; then
  existing=()
  for f in "${sources[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  if [ ${#existing[@]} -gt 0 ]; then
    clang-format --dry-run -Werror "${existing[@]}"
  fi
fi

# The compiler's own warnings are the build's business; here only the set's
# findings fail.
ls src/actions/*.cpp src/screens/*.cpp |
  xargs -P "$jobs" -n 2 clang-tidy -p build/ci --quiet --extra-arg=-Wno-error \
    2> >(grep -v '^[0-9]* warnings generated\.$' >&2)
