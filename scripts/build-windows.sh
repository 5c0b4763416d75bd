#!/usr/bin/env bash
# Cross-builds the Windows programs on Debian (scripts/install-deps.sh
# --windows installs what it needs) into build-windows/ (or $BUILD_DIR):
# talvdb.exe, vorrel.exe and pickstep.dll with its import library in bin/,
# the module test programs, and the installer when NSIS is there
# (packaging/windows/). Arguments go to CMake.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-windows}
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/windows/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPICKSTEP_BUILD_GUI=OFF \
  -DPICKSTEP_WERROR="${PICKSTEP_WERROR:-OFF}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
