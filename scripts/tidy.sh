#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's sources, or
# over the sources changed since BASE (a commit) when one is given:
#   scripts/tidy.sh            every source file
#   scripts/tidy.sh HEAD~3     the files changed in the last three commits
# The program's folders use the compile commands of build/ (or $BUILD_DIR),
# built first when missing; bench/ and fuzz/ use those of build-bench/ and
# build-fuzz/, which scripts/bench.sh and scripts/fuzz.sh make, and are
# skipped, with a note, when those are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cd "$here"
[ -f "$build/compile_commands.json" ] || BUILD_DIR=$build "$here/scripts/build.sh"
findings=$(mktemp)
trap 'rm -f "$findings"' EXIT

# tidy BUILD FOLDERS: lints the sources of FOLDERS (a|b|c) compiled in BUILD.
tidy() {
  local pattern
  if ((${#changed[@]})); then
    mapfile -t files < <(printf '%s\n' "${changed[@]}" | grep -E "^($2)/" || true)
    ((${#files[@]})) || return 0
    pattern="^$here/($(IFS='|'; echo "${files[*]}"))\$"
  else
    pattern="^$here/($2)/"
  fi
  if [ ! -f "$1/compile_commands.json" ]; then
    echo "tidy: $2 skipped, no build in $1"
    return 0
  fi
  # The builds are g++'s: clang passes over the warning options only g++ knows.
  run-clang-tidy -p "$1" -quiet -j"$(nproc)" -extra-arg=-Wno-unknown-warning-option "$pattern" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' |
    grep -E "(error|warning):" | sort -u | tee -a "$findings" || true
}

changed=()
if (($#)); then
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp')
  if ((${#changed[@]} == 0)); then
    echo "tidy: no source file changed since $1"
    exit 0
  fi
fi
tidy "$build" 'platform|databank|log|interface|status|library|app|tools'
tidy "$here/build-bench" bench
tidy "${FUZZ_BUILD_DIR:-$here/build-fuzz}" fuzz
count=$(wc -l <"$findings")
if ((count)); then
  echo "tidy: $count findings"
  exit 1
fi
echo "tidy: clean"
