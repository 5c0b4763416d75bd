#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's sources, or
# over the sources changed since BASE (a commit) when one is given:
#   scripts/tidy.sh            every source file
#   scripts/tidy.sh HEAD~3     the files changed in the last three commits
# Uses the compile commands of build/ (or $BUILD_DIR), building them first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cd "$here"
[ -f "$build/compile_commands.json" ] || BUILD_DIR=$build "$here/scripts/build.sh"
folders='platform|databank|log|interface|status|app|tools'
if (($#)); then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' | grep -E "^($folders)/" || true)
  if ((${#files[@]} == 0)); then
    echo "tidy: no source file changed since $1"
    exit 0
  fi
  pattern="^$here/($(IFS='|'; echo "${files[*]}"))\$"
else
  pattern="^$here/($folders)/"
fi
run-clang-tidy -p "$build" -quiet -j"$(nproc)" "$pattern" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' |
  grep -E "(error|warning):" | sort -u | tee /tmp/tidy-findings.$$ || true
count=$(wc -l </tmp/tidy-findings.$$)
rm -f /tmp/tidy-findings.$$
if ((count)); then
  echo "tidy: $count findings"
  exit 1
fi
echo "tidy: clean"
