#!/usr/bin/env bash
# The house rules that a tool can check: the repository's .clang-format on
# every C++ file, and .clang-tidy's small set on src/actions and
# src/screens (over the compile commands of build/ci, so after its build).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc 2>/dev/null || echo 4)}

# Every C++ file of the tree keeps the repository's format, not only the
# ones a change touches, so no file drifts while nobody edits it.
git ls-files '*.cpp' '*.h' | xargs -P "$jobs" -n 40 clang-format --dry-run -Werror

# The compiler's own warnings are the build's business; here only the set's
# findings fail.
ls src/actions/*.cpp src/screens/*.cpp |
  xargs -P "$jobs" -n 2 clang-tidy -p build/ci --quiet --extra-arg=-Wno-error \
    2> >(grep -v '^[0-9]* warnings generated\.$' >&2)
