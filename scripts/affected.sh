#!/usr/bin/env bash
# The tests a change needs: the test programs to build and run, and the
# gtest filters of the programs that take the whole game, for the paths a
# change touched.
#
#   scripts/affected.sh [--build DIR] [--why] [PATH...]
#       the tests of PATHs (files or folders); without any, of the paths
#       changed against the base (--base REF, main unless given: the
#       commits since it, the index, the work tree and new files);
#   scripts/affected.sh [--build DIR] --table
#       DEVELOPING.md's "You changed / Run" table, a row per folder;
#   scripts/affected.sh [--build DIR] --check-table [FILE] | --write-table [FILE]
#       fails when FILE (DEVELOPING.md) holds another table; puts it there.
#
# Nothing here is a list kept by hand. It follows what the build and the
# sources say, from a path to everything that takes it:
#  - a target takes its sources and the targets it links or waits for, as
#    the configured build wrote them (DIR/layers.cmake from src/,
#    DIR/test_links.cmake from tests/layers/write_test_links.cmake; a
#    whole-game program waits for the game and the demo data, which is what
#    mkdemo writes);
#  - a file takes the headers it includes, and a file of a whole-game
#    program takes the code behind them too (directly or through other
#    headers): the library whose source the header belongs to;
#  - a file of tests/ that plays the demo data or starts the built game
#    (DemoDataFolder, VOSTRELANE_GAME_EXECUTABLE, VOSTRELANE_GAME_HAS_DEMO)
#    takes both; one that runs the replay tool (VOSTRELANE_REPLAY_EXECUTABLE)
#    takes the tool; one that names a folder of stored files (`"replay",` as a
#    stored-file call's folder, `replay/replays`) takes every file in its
#    replays/ and golden/; one that names a changed file's name takes it;
#  - every file of a test program takes the main it runs with (a file of a
#    library it links that defines main).
# A program whose tests link only layers (TEST_LINKS_<folder>) runs whole
# when it takes the change. In a program that takes the whole game every
# file is followed on its own, and its filter holds the suites of the files
# that take the change. It leans over rather than short: a test that starts
# nothing of the game but whose layers reach the change is named, and a
# suite runs whole when one of its files does. A build file takes every
# program; any source, build file, this script, the test command's scripts
# (test.sh, stages.sh, run-part.sh) or DEVELOPING.md adds the
# ctest Layers.* checks; the fuzz preset and the Windows build of winui/
# are named when what they compile takes the change. What it cannot see is
# a file a test reads by a name it builds at run time from other words,
# and what one test leaves behind for another in the same process (which no
# test may lean on).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/ci
base=main
mode=paths
why=0
doc=$root/DEVELOPING.md
paths=()
while [ $# -gt 0 ]; do
  case $1 in
  --build) build=$(cd "$2" && pwd) && shift ;;
  --base) base=$2 && shift ;;
  --why) why=1 ;;
  --table) mode=table ;;
  --check-table | --write-table)
    mode=${1#--}
    if [ $# -gt 1 ] && [ "${2#-}" = "$2" ]; then doc=$(cd "$(dirname "$2")" && pwd)/$(basename "$2") && shift; fi
    ;;
  -h | --help) sed -n '2,13p' "$0" | cut -c3- && exit 0 ;;
  -*) echo "affected.sh: unknown option $1" >&2 && exit 2 ;;
  *) paths+=("$1") ;;
  esac
  shift
done
for file in layers.cmake test_links.cmake; do
  if [ ! -f "$build/$file" ]; then
    echo "affected.sh: $build/$file is missing: configure the build first (cmake --preset ci)" >&2
    exit 2
  fi
done
cd "$root"
preset=$(basename "$build")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ "$mode" = paths ] && [ ${#paths[@]} -eq 0 ]; then
  {
    git diff --name-only "$base..." --
    git diff --name-only HEAD --
    git ls-files --others --exclude-standard
  } | sort -u >"$tmp/changed"
  mapfile -t paths <"$tmp/changed"
  if [ ${#paths[@]} -eq 0 ]; then
    echo "Nothing changed against $base."
    exit 0
  fi
fi
for i in "${!paths[@]}"; do
  p=${paths[$i]#./}
  if [ -d "$p" ]; then p=${p%/}/; fi
  paths[i]=$p
done

# The facts: every file, every quoted include, and of the tests' files their
# suites, what they play and the stored folders they name.
find src tools tests winui bench scripts -type f | sort >"$tmp/files"
grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src tools tests winui bench |
  sed -E 's/^([^:]*):[^"]*"([^"]*)".*/\1 \2/' >"$tmp/includes" || true
stored=$(find tests -mindepth 2 -maxdepth 2 -type d \( -name replays -o -name golden \) | cut -d/ -f2 | sort -u |
  tr '\n' ' ')
find tests -type f \( -name '*.cpp' -o -name '*.h' \) | sort | xargs awk -v stored="$stored" '
  function flush(   s) {
    for (s in param) if (!(s in shown)) print "S", file, "*/" s ".*"
    split("", param); split("", shown)
  }
  FNR == 1 { flush(); file = FILENAME; pending = "" }
  /DemoDataFolder|VOSTRELANE_GAME_EXECUTABLE|VOSTRELANE_GAME_HAS_DEMO/ { print "M", file }
  /VOSTRELANE_REPLAY_EXECUTABLE/ { print "P", file }
  /^int main\(/ { print "A", file }
  {
    n = split(stored, folders, " ")
    for (i = 1; i <= n; ++i) {
      f = folders[i]
      if ($0 ~ ("(\\(|^[ \t]*)\"" f "\",") || index($0, f "/replays") || index($0, f "/golden")) print "R", file, f
    }
  }
  /^[ \t]*(TEST|TEST_F)\(/ {
    line = $0; sub(/^[^(]*\([ \t]*/, "", line); sub(/[ \t,].*/, "", line); print "S", file, line ".*"
  }
  /^[ \t]*TEST_P\(/ { line = $0; sub(/^[^(]*\([ \t]*/, "", line); sub(/[ \t,].*/, "", line); param[line] = 1 }
  /^[ \t]*INSTANTIATE_TEST_SUITE_P\(/ { pending = " " }
  pending != "" {
    pending = pending " " $0
    line = pending; sub(/^.*INSTANTIATE_TEST_SUITE_P\(/, "", line); gsub(/[ \t]/, "", line)
    if (split(line, parts, ",") >= 3) { print "S", file, parts[1] "/" parts[2] ".*"; shown[parts[2]] = 1; pending = "" }
  }
  END { flush() }' >"$tmp/facts"
# What the fuzz preset's targets link, and what the Windows build compiles
# of src/.
grep -ohE 'target_link_libraries\([^)]*\)' tests/fuzz/CMakeLists.txt 2>/dev/null | tr '() ' '\n\n\n' |
  sed -n 's/^\([a-z_]*\)$/F \1/p' >>"$tmp/facts" || true
grep -ohE '\$\{REPO_ROOT\}/[^ )]*' winui/CMakeLists.txt 2>/dev/null | sed 's|^${REPO_ROOT}/|W |' >>"$tmp/facts" || true

# The queries: the paths given, or one per row of the table. A path that is
# no source is also taken by every file of tests/ that names it.
query() { # id label seeds...
  local id=$1 label=$2 p
  shift 2
  printf 'Q\t%s\t%s\t%s\n' "$id" "$label" "$*"
  for p in "$@"; do
    # shellcheck disable=SC2046 # no file of the tree has a space in its name
    case $p in
    */replays/ | */golden/) ;;
    */) mentions "$id" $(find "$p" -type f ! -name '*.h' ! -name '*.cpp' | sort) ;;
    *) mentions "$id" "$p" ;;
    esac
  done
}
mentions() { # id paths...
  local id=$1 p
  shift
  for p in "$@"; do
    case $p in
    *.h | *.cpp) ;;
    *)
      grep -rlF --include='*.cpp' --include='*.h' -- "$(basename "$p")" tests 2>/dev/null |
        sed "s|^|N\t$id\t$p\t|" || true
      ;;
    esac
  done
}
if [ "$mode" = paths ]; then
  query 1 "the paths" "${paths[@]}" >"$tmp/queries"
else
  {
    n=0
    for layer in $(sed -n 's/^set(LAYERS \(.*\))$/\1/p' "$build/layers.cmake"); do
      query $((++n)) "\`src/$layer/\`" "src/$layer/"
    done
    for file in $(find src -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
      query $((++n)) "\`$file\`" "$file"
    done
    for dir in $(find tools -mindepth 1 -maxdepth 1 -type d | sort); do query $((++n)) "\`$dir/\`" "$dir/"; done
    # The support libraries, each with its units, and each header that
    # stands alone.
    for library in $(sed -n 's/^set(SOURCES_\(test_support[a-z_]*\) .*/\1/p' "$build/test_links.cmake"); do
      units=$(sed -n "s/^set(SOURCES_$library \\(.*\\))$/\\1/p" "$build/test_links.cmake")
      seeds=$(for u in $units; do
        echo "$u"
        if [ -f "${u%.cpp}.h" ]; then echo "${u%.cpp}.h"; fi
      done | tr '\n' ' ')
      names=$(for u in $units; do basename "$u" .cpp; done | sed 's/.*/`&`/' | tr '\n' ' ' | sed 's/ $//; s/ /, /g')
      # shellcheck disable=SC2086
      query $((++n)) "\`tests/support/\` $names (\`$library\`)" $seeds
    done
    for header in tests/support/*.h; do
      if [ ! -f "${header%.h}.cpp" ]; then query $((++n)) "\`$header\`" "$header"; fi
    done
    for dir in $(find tests -mindepth 2 -maxdepth 2 -type d \( -name replays -o -name golden \) | sort); do
      query $((++n)) "\`$dir/\`" "$dir/"
    done
    for dir in tests/fuzz scripts; do
      if [ -d $dir ]; then query $((++n)) "\`$dir/\`" $dir/; fi
    done
    for dir in $(find winui -mindepth 1 -maxdepth 1 -type d | sort); do query $((++n)) "\`$dir/\`" "$dir/"; done
  } >"$tmp/queries"
fi

awk -v why="$why" '
  function push(n, from) { if (!(n in seen)) { seen[n] = 1; parent[n] = from; queue[++tail] = n } }
  function dir(p) { sub(/\/[^\/]*$/, "", p); return p }
  function stem(p) { sub(/\.[^.\/]*$/, "", p); return p }
  function edge(from, to) { rev[from] = rev[from] " " to }
  function chain(n,   out) {
    out = n
    while (parent[n] != "") { n = parent[n]; out = out " <- " n }
    gsub(/(^| )[ft]:/, " ", out)
    return substr(out, 2)
  }
  # The library a header belongs to: that of its own source, else the one
  # library of its folder; none when it stands alone.
  function library_of(h,   c, t, list, n, i, found, count) {
    c = stem(h) ".cpp"
    if ((c in owner_of) && type[owner_of[c]] ~ /LIBRARY/) return owner_of[c]
    n = split(folder_targets[dir(h)], list, " "); count = 0
    for (i = 1; i <= n; ++i)
      if (type[list[i]] ~ /LIBRARY/ && !(list[i] in found)) { found[list[i]] = 1; count++; t = list[i] }
    return count == 1 ? t : ""
  }
  function seed_file(p,   list, n, i) {
    if (p ~ /(^|\/)CMakeLists\.txt$|\.cmake$|^CMakePresets\.json$/) {
      if (p ~ /^tests\/fuzz\//) push("t:fuzz", "")
      else if (p ~ /^winui\// && p !~ /^winui\/core\//) push("t:windows", "")
      else if (p !~ /^tests\/layers\//) everything = 1
      extra["Layers"] = 1
    }
    if (p ~ /^(src|tools|tests|bench|winui)\/.*\.(h|cpp)$/ || p ~ /^tests\/layers\// || p == "DEVELOPING.md" ||
        p == "scripts/affected.sh" || p == "scripts/run-part.sh" || p == "scripts/test.sh" || p == "scripts/stages.sh")
      extra["Layers"] = 1
    push("f:" p, "")
    if (rev["f:" p] == "" && p !~ /\/(replays|golden)\//) {
      # A file the build does not know (new, or gone): whatever its folder
      # builds.
      n = split(folder_targets[dir(p)], list, " ")
      for (i = 1; i <= n; ++i) push("t:" list[i], "f:" p)
    }
  }
  # The words of a list, sorted and joined by sep.
  function sorted(list, sep,   words, n, i, j, w, out) {
    n = split(list, words, " ")
    for (i = 2; i <= n; ++i) {
      w = words[i]
      for (j = i - 1; j > 0 && words[j] > w; --j) words[j + 1] = words[j]
      words[j + 1] = w
    }
    out = ""
    for (i = 1; i <= n; ++i) out = out (i > 1 ? sep : "") words[i]
    return out
  }
  function report(id,   t, n, list, i, j, m, f, kept, left, count, total, first, names, in_kept, in_all, filter,
                  order, p) {
    p = split(program_list, order, " ")
    for (k = 1; k <= p; ++k) {
      t = order[k]
      if (everything) { print "P", id, t, "all", "-", "the build itself"; continue }
      if (index(links[t], " vostrelane ") == 0) {
        if (("t:" t) in seen) print "P", id, t, "all", "-", (why ? chain("t:" t) : "")
        continue
      }
      # A suite runs when any of its files takes the change.
      n = split(sources[t], list, " "); split("", in_kept); split("", in_all); first = ""
      for (i = 1; i <= n; ++i) {
        f = list[i]
        if (!(f in suites)) continue
        m = split(suites[f], names, " ")
        for (j = 1; j <= m; ++j) {
          in_all[names[j]] = 1
          if (("f:" f) in seen) { in_kept[names[j]] = 1; if (first == "") first = "f:" f }
        }
      }
      kept = ""; left = ""; count = 0; total = 0
      for (f in in_all) {
        total++
        if (f in in_kept) { count++; kept = kept " " f } else left = left " " f
      }
      if (count == 0) continue
      if (count == total) { print "P", id, t, "all", "-", (why ? chain(first) : ""); continue }
      if (count <= total - count) filter = sorted(kept, ":")
      else filter = "-" sorted(left, ":")
      print "P", id, t, "some", filter, (why ? chain(first) : "")
    }
    if (everything || ("t:fuzz" in seen)) print "X", id, "fuzz"
    if (everything || ("t:windows" in seen)) print "X", id, "windows"
    if ("Layers" in extra) print "X", id, "Layers"
    print "E", id
  }
  # The build files, the list of files, the includes, the facts, the
  # queries.
  FILENAME == ARGV[1] || FILENAME == ARGV[2] {
    if (!match($0, /^set\([A-Za-z_0-9]+/)) next
    name = substr($0, 5, RLENGTH - 4); rest = substr($0, RLENGTH + 1); sub(/\)$/, "", rest)
    n = split(rest, words, " ")
    if (name == "TEST_PROGRAMS") { for (i = 1; i <= n; ++i) program[words[i]] = 1 }
    else if (name ~ /^LAYER_DEPENDS_/) {
      t = "vostrelane_" substr(name, 15); for (i = 1; i <= n; ++i) edge("t:vostrelane_" words[i], "t:" t)
    } else if (name ~ /^LINKS_/) {
      t = substr(name, 7); links[t] = " " rest " "; for (i = 1; i <= n; ++i) edge("t:" words[i], "t:" t)
    } else if (name ~ /^TYPE_/) type[substr(name, 6)] = words[1]
    else if (name ~ /^SOURCES_/) {
      t = substr(name, 9); sources[t] = rest
      for (i = 1; i <= n; ++i) {
        edge("f:" words[i], "t:" t); owner_of[words[i]] = t
        folder_targets[dir(words[i])] = folder_targets[dir(words[i])] " " t
      }
    }
    next
  }
  FILENAME == ARGV[3] { exists[$0] = 1; files[++file_count] = $0; next }
  FILENAME == ARGV[4] { inc_file[++inc_count] = $1; inc_name[inc_count] = $2; next }
  FILENAME == ARGV[5] {
    if ($1 == "S") suites[$2] = suites[$2] " " $3
    else if ($1 == "M") marker[$2] = 1
    else if ($1 == "P") runs_replay[$2] = 1
    else if ($1 == "R") reads[$2] = reads[$2] " " $3
    else if ($1 == "A") main_file[$2] = 1
    else if ($1 == "F") edge("t:" $2, "t:fuzz")
    else if ($1 == "W") edge("f:" $2, "t:windows")
    next
  }
  FILENAME == ARGV[6] { query_line[++query_count] = $0; next }
  END {
    for (t in program) program_list = program_list " " t
    program_list = sorted(program_list, " ")
    for (t in program) if (index(links[t], " vostrelane ")) print "G", t
    for (i = 1; i <= inc_count; ++i) {
      f = inc_file[i]; name = inc_name[i]
      split(dir(f) "/" name " src/" name " tools/" name " tests/" name " winui/" name " winui/src/" name, tries, " ")
      for (j = 1; j <= 6; ++j) {
        h = tries[j]
        if (!(h in exists) || ((f, h) in done)) continue
        done[f, h] = 1
        edge("f:" h, "f:" f); fwd[f] = fwd[f] " " h
        if (!(h in owner_of) && ((stem(h) ".cpp") in exists) && library_of(h) == "") edge("f:" stem(h) ".cpp", "f:" h)
      }
    }
    # A file of a whole-game program runs the code of every library whose
    # header it includes, directly or through other headers: the program
    # links them all. (A program that links only layers takes them as its
    # links say.)
    for (t in program) {
      if (!index(links[t], " vostrelane ")) continue
      n = split(sources[t], list, " ")
      for (i = 1; i <= n; ++i) {
        f = list[i]; split("", reached); split("", stack); depth = 0
        m = split(fwd[f], heads, " ")
        for (j = 1; j <= m; ++j) stack[++depth] = heads[j]
        while (depth > 0) {
          h = stack[depth--]
          if (h in reached) continue
          reached[h] = 1
          lib = library_of(h)
          if (lib != "" && !((lib, f) in coded)) { coded[lib, f] = 1; edge("t:" lib, "f:" f) }
          m = split(fwd[h], heads, " ")
          for (j = 1; j <= m; ++j) stack[++depth] = heads[j]
        }
      }
    }
    for (f in main_file) {
      if (!(f in owner_of) || type[owner_of[f]] !~ /LIBRARY/) continue
      for (t in program) {
        if (!index(links[t], " " owner_of[f] " ")) continue
        n = split(sources[t], list, " ")
        for (i = 1; i <= n; ++i) edge("f:" f, "f:" list[i])
      }
    }
    for (i = 1; i <= file_count; ++i) {
      f = files[i]
      if (f in marker) { edge("t:demo_data", "f:" f); edge("t:vostrelane", "f:" f) }
      if (f in runs_replay) edge("t:replay", "f:" f)
      if (f in reads) {
        n = split(reads[f], list, " ")
        for (j = 1; j <= n; ++j) readers[list[j]] = readers[list[j]] " f:" f
      }
      if (f ~ /^tests\/fuzz\//) edge("f:" f, "t:fuzz")
      if (f ~ /^winui\//) edge("f:" f, "t:windows")
    }
    for (i = 1; i <= file_count; ++i) {
      f = files[i]
      if (f ~ /^tests\/[^\/]+\/(replays|golden)\//) {
        split(f, parts, "/")
        if (parts[2] in readers) rev["f:" f] = rev["f:" f] readers[parts[2]]
      }
    }
    for (q = 1; q <= query_count; ++q) {
      split(query_line[q], fields, "\t")
      if (fields[1] != "Q") continue
      id = fields[2]
      split("", seen); split("", parent); split("", queue); split("", extra); tail = 0; head = 0; everything = 0
      n = split(fields[4], seeds, " ")
      for (i = 1; i <= n; ++i) {
        p = seeds[i]
        if (p ~ /\/$/) { for (j = 1; j <= file_count; ++j) if (index(files[j], p) == 1) seed_file(files[j]) }
        else seed_file(p)
      }
      for (k = 1; k <= query_count; ++k) {
        split(query_line[k], mention, "\t")
        if (mention[1] == "N" && mention[2] == id) push("f:" mention[4], "f:" mention[3])
      }
      while (head < tail) {
        node = queue[++head]
        m = split(rev[node], next_nodes, " ")
        for (j = 1; j <= m; ++j) push(next_nodes[j], node)
      }
      report(id)
    }
  }
' "$build/layers.cmake" "$build/test_links.cmake" "$tmp/files" "$tmp/includes" "$tmp/facts" "$tmp/queries" \
  >"$tmp/results"

# The environment every test gets, as tests/CMakeLists.txt writes it beside
# the tests.
environment='env $(cat test_environment.txt)'

if [ "$mode" = paths ]; then
  echo "Tests for: ${paths[*]}"
  programs=$(awk '$1 == "P" { print $3 }' "$tmp/results" | sort | tr '\n' ' ')
  if [ -n "$programs" ]; then
    echo "Build:"
    echo "  cmake --build --preset $preset -j 4 --target ${programs% }"
    echo "Run, from build/$preset/tests:"
    sort -k3,3 "$tmp/results" | awk -v environment="$environment" -v why="$why" '
      $1 == "P" {
        line = "  " environment (environment == "" ? "" : " ") "../bin/" $3
        if ($4 == "some") line = line " --gtest_filter='\''" $5 "'\''"
        print line
        if (why) { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print "      takes it as: " $0 }
      }'
  else
    echo "No test program takes these paths."
  fi
  awk -v preset="$preset" '
    $1 == "X" && $3 == "Layers" { print "  ctest --preset " preset " -R '\''^Layers\\.'\''" }
    $1 == "X" && $3 == "fuzz" { print "  the fuzz preset: cmake --preset fuzz && cmake --build --preset fuzz && ctest --preset fuzz -L fuzz" }
    $1 == "X" && $3 == "windows" { print "  the Windows build of winui/ under Wine, as the last step of scripts/test.sh runs it" }
  ' "$tmp/results"
  exit 0
fi

# The table: a row per query, rows that name the same tests joined.
table() {
  echo "| You changed | Run | Then, where the whole game plays it |"
  echo "|---|---|---|"
  awk -F'\t' '$1 == "Q" { print "L", $2, $3 }' "$tmp/queries" | cat - "$tmp/results" | awk '
    function cell(s) {
      sub(/^ /, "", s); gsub(/` `/, "`, `", s); gsub(/\) `/, "), `", s); gsub(/` ctest/, "`, ctest", s)
      gsub(/` the/, "`, the", s); gsub(/preset the/, "preset, the", s); gsub(/(preset|build) ctest/, "&", s)
      gsub(/preset ctest/, "preset, ctest", s); gsub(/build ctest/, "build, ctest", s)
      return s
    }
    $1 == "L" { id = $2; $1 = $2 = ""; sub(/^ +/, ""); label[id] = $0; order[++rows] = id; next }
    $1 == "G" { whole_game[$2] = 1; next }
    $1 == "P" && !($3 in whole_game) { run[$2] = run[$2] " `" $3 "`" }
    $1 == "P" && ($3 in whole_game) { then_[$2] = then_[$2] " `" $3 "`" ($4 == "some" ? " (`" $5 "`)" : "") }
    $1 == "X" && $3 == "Layers" { extra[$2] = extra[$2] " ctest `Layers.*`" }
    $1 == "X" && $3 == "fuzz" { extra[$2] = extra[$2] " the fuzz preset" }
    $1 == "X" && $3 == "windows" { extra[$2] = extra[$2] " the Windows build" }
    END {
      for (i = 1; i <= rows; ++i) {
        id = order[i]
        key = cell(run[id] extra[id]) " | " cell(then_[id])
        if (!(key in labels)) { keys[++count] = key; labels[key] = label[id] }
        else labels[key] = labels[key] ", " label[id]
      }
      for (i = 1; i <= count; ++i) print "| " labels[keys[i]] " | " keys[i] " |"
      print "| a test of `tests/<folder>/` | its program, ctest `Layers.*` | in a program that takes the whole game," \
        " the suites of that file and of those including it (`scripts/affected.sh <file>`) |"
    }'
}
case $mode in
table) table ;;
check-table | write-table)
  table >"$tmp/table"
  awk '/^\| You changed \|/ { inside = 1 } inside && !/^\|/ { exit } inside' "$doc" >"$tmp/written"
  if [ ! -s "$tmp/written" ]; then
    echo "affected.sh: $doc has no \"| You changed |\" table" >&2
    exit 1
  fi
  if [ "$mode" = write-table ]; then
    awk -v table="$tmp/table" '
      /^\| You changed \|/ && !done { while ((getline line < table) > 0) print line; inside = 1; done = 1; next }
      inside && /^\|/ { next }
      { inside = 0; print }' "$doc" >"$tmp/doc" && cat "$tmp/doc" >"$doc"
  elif ! diff -u --label "$doc" --label "scripts/affected.sh --table" "$tmp/written" "$tmp/table"; then
    echo "The tests the table names are not those scripts/affected.sh finds: run scripts/affected.sh --write-table." >&2
    exit 1
  fi
  ;;
esac
