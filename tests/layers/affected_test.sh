#!/usr/bin/env bash
# Run as: affected_test.sh <scripts/affected.sh> <scratch folder>
#
# scripts/affected.sh on a small tree made here, with the build's files as
# the build writes them: each way a test takes a change (a link, an include
# and the library behind it, the demo data, the game started as a process,
# a stored folder, a file's name, the tests' main) must name the test, each
# by a test that only it names, and a test that takes none of them must stay
# out.
set -euo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2/affected_check
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cd "$work"
failures=0

put() { # file lines...
  mkdir -p "$(dirname "$1")"
  local file=$1
  shift
  printf '%s\n' "$@" >"$file"
}
mkdir -p scripts build tools winui bench
cp "$script" scripts/affected.sh
put build/layers.cmake 'set(LAYERS platform base battle shell)' 'set(LAYER_DEPENDS_platform )' \
  'set(LAYER_DEPENDS_base platform)' 'set(LAYER_DEPENDS_battle base)' 'set(LAYER_DEPENDS_shell battle)'
put build/test_links.cmake 'set(TEST_PROGRAMS test_base test_replay test_shell)' \
  'set(TYPE_test_base EXECUTABLE)' 'set(LINKS_test_base vostrelane_base test_support_main)' \
  'set(SOURCES_test_base tests/base/base_test.cpp)' \
  'set(TYPE_test_replay EXECUTABLE)' 'set(LINKS_test_replay test_support test_support_main demo_data vostrelane)' \
  'set(SOURCES_test_replay tests/replay/play_test.cpp tests/replay/unit_test.cpp tests/replay/shared_a_test.cpp tests/replay/shared_b_test.cpp tests/replay/stored_test.cpp tests/replay/script_test.cpp tests/replay/family_test.cpp)' \
  'set(TYPE_test_support STATIC_LIBRARY)' 'set(LINKS_test_support vostrelane_shell)' \
  'set(SOURCES_test_support tests/support/replay.cpp)' \
  'set(TYPE_test_shell EXECUTABLE)' 'set(LINKS_test_shell test_support test_support_main demo_data vostrelane)' \
  'set(SOURCES_test_shell tests/shell/start_test.cpp tests/shell/screen_test.cpp tests/shell/record_test.cpp)' \
  'set(TYPE_test_support_main STATIC_LIBRARY)' 'set(LINKS_test_support_main )' \
  'set(SOURCES_test_support_main tests/support/test_main.cpp)' \
  'set(TYPE_vostrelane EXECUTABLE)' 'set(LINKS_vostrelane vostrelane_shell)' 'set(SOURCES_vostrelane src/main.cpp)' \
  'set(TYPE_demo_data UTILITY)' 'set(LINKS_demo_data mkdemo)' 'set(SOURCES_demo_data )' \
  'set(TYPE_mkdemo EXECUTABLE)' 'set(LINKS_mkdemo mkdemo_content)' 'set(SOURCES_mkdemo tools/mkdemo/main.cpp)' \
  'set(TYPE_replay EXECUTABLE)' 'set(LINKS_replay )' 'set(SOURCES_replay tools/replay/main.cpp)' \
  'set(TYPE_mkdemo_content STATIC_LIBRARY)' 'set(LINKS_mkdemo_content vostrelane_base)' \
  'set(SOURCES_mkdemo_content tools/mkdemo/world.cpp)'
for layer in platform base battle shell; do
  sources="src/$layer/$layer.cpp"
  if [ $layer = battle ]; then sources="$sources src/battle/rules.cpp"; fi
  printf '%s\n' "set(TYPE_vostrelane_$layer STATIC_LIBRARY)" "set(LINKS_vostrelane_$layer )" \
    "set(SOURCES_vostrelane_$layer $sources)" >>build/test_links.cmake
  put "src/$layer/$layer.h" '#pragma once'
  put "src/$layer/$layer.cpp" "#include \"$layer/$layer.h\""
done
put src/battle/rules.cpp '#include "battle/battle.h"'
put src/main.cpp '#include "shell/shell.h"'
# The demo builder reads a constant of the battle's header without linking
# the battle.
put tools/mkdemo/world.cpp '#include "base/base.h"' '#include "battle/battle.h"'
put tools/mkdemo/main.cpp 'int main() {}'
put tests/base/base_test.cpp '#include "base/base.h"' 'TEST(Base, Holds) {}'
put tests/support/replay.h '#pragma once' '#include "shell/shell.h"'
put tests/support/replay.cpp '#include "support/replay.h"' 'std::string Folder() { return DemoDataFolder(); }'
# Plays the demo on the whole game.
put tests/replay/play_test.cpp '#include "support/replay.h"' '#include "common.h"' 'TEST_F(Play, TheDemo) {}'
put tests/replay/common.h '#pragma once'
# Starts nothing: the base alone.
put tests/replay/unit_test.cpp '#include "base/base.h"' 'TEST(Unit, Adds) {}'
# One suite over two files, one of them on the battle.
put tests/replay/shared_a_test.cpp '#include "battle/battle.h"' '#include "common.h"' 'TEST(Shared, OnTheBattle) {}'
put tests/replay/shared_b_test.cpp '#include "base/base.h"' 'TEST(Shared, OnTheBase) {}'
# Reads its stored folder, the folder on a line of its own.
put tests/replay/stored_test.cpp '#include "base/base.h"' '#include "common.h"' 'TEST(Stored, Digests) {' \
  '  EXPECT_TRUE(MatchesStoredDigests(' '      "replay", "walk", r));' '}' 'const Row rows[] = {{"battle", 1}};'
put tests/replay/replays/walk.digest '@ end 1'
put tests/battle/replays/fight.digest '@ end 1'
put tests/replay/script_test.cpp '#include "base/base.h"' '#include "common.h"' 'TEST(Script, Reads) { Read("/../scripts/play.sh"); }'
put scripts/play.sh 'exec game'
# Starts the built game and nothing else of it: only its name in the build
# takes the game.
put tests/shell/start_test.cpp '#include "base/base.h"' 'TEST(Start, TheGame) { Run(VOSTRELANE_GAME_EXECUTABLE); }'
# Names its stored folder by the folder's golden/ alone, and its files by
# names made at run time.
put tests/shell/screen_test.cpp '#include "base/base.h"' 'const std::string folder = Source("shell/golden");' \
  'TEST(Screen, Title) { EXPECT_TRUE(Matches(folder, "title")); }'
put tests/shell/golden/title.png 'png'
# Runs the replay tool, which nothing of the game's own build takes.
put tests/shell/record_test.cpp '#include "base/base.h"' 'TEST(Record, Again) { Run(VOSTRELANE_REPLAY_EXECUTABLE); }'
put tools/replay/main.cpp 'int main() {}'
put tests/support/test_main.cpp '#include <gtest/gtest.h>' 'int main(int argc, char** argv) { return RUN_ALL_TESTS(); }'
put tests/replay/family_test.cpp '#include "base/base.h"' '#include "common.h"' 'TEST_P(FamilyReplay, Plays) {}' \
  'INSTANTIATE_TEST_SUITE_P(' '    Families, FamilyReplay, Values(1));'

expect() { # what paths... -- lines that must be in the output -- lines that must not
  local what=$1 out line
  shift
  local args=()
  while [ "$1" != -- ]; do args+=("$1") && shift; done
  shift
  out=$(bash scripts/affected.sh --build build "${args[@]}" 2>&1) || true
  local present=1
  for line in "$@"; do
    if [ "$line" = -- ]; then present=0 && continue; fi
    if [ $present = 1 ] && ! grep -qF -- "$line" <<<"$out"; then
      echo "$what: the output lacks '$line':" && echo "$out" && failures=$((failures + 1))
    elif [ $present = 0 ] && grep -qF -- "$line" <<<"$out"; then
      echo "$what: the output has '$line':" && echo "$out" && failures=$((failures + 1))
    fi
  done
}

expect "a layer every program links" src/base/base.cpp -- "../bin/test_base" "../bin/test_replay" -- "gtest_filter"
expect "a battle source" src/battle/rules.cpp -- \
  "../bin/test_replay --gtest_filter='Play.*:Shared.*'" -- "test_base" "Unit.*"
# All but a file of its own, whose suite another file takes.
expect "a header most tests include" tests/replay/common.h -- "../bin/test_replay --gtest_filter='-Unit.*'" -- \
  "Shared.*" "test_base"
expect "the demo builder" tools/mkdemo/world.cpp -- "../bin/test_replay --gtest_filter='Play.*'" -- "test_base"
expect "a header the demo builder includes" src/battle/battle.h -- "Play.*" "Shared.*" -- "Unit.*" "test_base"
expect "the game's own start" src/main.cpp -- "Play.*" -- "Unit.*" "Shared.*"
expect "a stored replay" tests/replay/replays/walk.digest -- "--gtest_filter='Stored.*'" -- "Play.*" "test_base"
expect "a folder named only in a table" tests/battle/replays/fight.digest -- "No test program" -- "Stored.*"
expect "a script a test reads" scripts/play.sh -- "--gtest_filter='Script.*'" -- "Play.*"
expect "a family of parameters" tests/replay/family_test.cpp -- "Families/FamilyReplay.*" "^Layers" -- "Play.*"
expect "a test that starts the game" src/main.cpp -- "../bin/test_shell --gtest_filter='Start.*'" -- "Screen.*"
expect "the replay tool" tools/replay/main.cpp -- "../bin/test_shell --gtest_filter='Record.*'" -- "Start.*" \
  "test_replay" "test_base"
expect "a stored folder named by its golden/" tests/shell/golden/title.png -- \
  "../bin/test_shell --gtest_filter='Screen.*'" -- "Start.*" "test_replay"
expect "the tests' main" tests/support/test_main.cpp -- "../bin/test_base" "../bin/test_replay" "../bin/test_shell" -- \
  "gtest_filter"
# The test command and the scripts it runs, which the Layers checks test.
for script in scripts/test.sh scripts/stages.sh scripts/run-part.sh scripts/affected.sh; do
  expect "the test command's $script" "$script" -- "-R '^Layers\\.'" -- "../bin/"
done
expect "the tests' own build" CMakeLists.txt -- "../bin/test_base" "../bin/test_replay" -- "gtest_filter"

# The table is the script's output, and a table that differs fails.
put DEVELOPING.md '# Notes' '' '| You changed | Run | Then, where the whole game plays it |' '|---|---|---|' '| x | y | z |' '' 'After.'
if bash scripts/affected.sh --build build --check-table >/dev/null 2>&1; then
  echo "the check passed a table the script does not print" && failures=$((failures + 1))
fi
bash scripts/affected.sh --build build --write-table
if ! bash scripts/affected.sh --build build --check-table; then
  echo "the check refused the table the script wrote" && failures=$((failures + 1))
fi
if ! grep -q '^After\.$' DEVELOPING.md || ! grep -qF '`src/battle/`' DEVELOPING.md; then
  echo "the written table did not take the old one's place:" && cat DEVELOPING.md && failures=$((failures + 1))
fi

if [ $failures -gt 0 ]; then
  echo "$failures fault(s) in the tests scripts/affected.sh names"
  exit 1
fi
