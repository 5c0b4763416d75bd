#!/usr/bin/env bash
# Configures and builds Pickstep in Release into build/ (or $BUILD_DIR).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
# PICKSTEP_WERROR=ON (as CI sets it) makes every warning an error.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPICKSTEP_WERROR="${PICKSTEP_WERROR:-OFF}" \
  "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
