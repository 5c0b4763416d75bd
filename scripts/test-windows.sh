#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and runs their tests
# under Wine through ctest, in a Wine prefix inside the build folder. One
# wineserver and Wine's system processes stay up for the whole run (each
# start of a program would otherwise cost seconds; cmake/windows/wine-run.sh
# says why they are started apart from any test) and are stopped at the end.
# Arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-windows}
BUILD_DIR=$build bash "$here/scripts/build-windows.sh"
export WINEPREFIX=$build/wine WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true' EXIT
# The prefix made once, before ctest starts programs side by side.
"$here/cmake/windows/wine-run.sh" "$build/bin/talvdb.exe" --help >/dev/null
cd "$build"
ctest -j"$(nproc)" --timeout 300 --output-on-failure "$@"
