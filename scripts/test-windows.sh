#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and runs their tests
# under Wine through ctest, in a Wine prefix inside the build folder. One
# wineserver stays up for the whole run (each start of a program would
# otherwise cost seconds) and is stopped at the end. Arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-windows}
BUILD_DIR=$build bash "$here/scripts/build-windows.sh"
export WINEPREFIX=$build/wine WINEDEBUG=-all
# Made once, before ctest starts programs side by side.
"$here/cmake/windows/wine-run.sh" "$build/bin/talvdb.exe" --help >/dev/null
trap 'wineserver -k 2>/dev/null || true' EXIT
cd "$build"
ctest -j"$(nproc)" --timeout 300 --output-on-failure "$@"
