#!/usr/bin/env bash
# Runs the Python module's tests with pytest in a scratch world of their own
# (drive root, program directory, temporary folder and home under one
# scratch folder, removed afterwards). With MODULE_DIR the module is taken
# from there and the library from $PICKSTEP_LIBRARY (the build tree);
# without, both as installed (python3-pickstep, libpickstep1).
# Usage: run.sh SCRATCH_PARENT [MODULE_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "$(realpath "$1")/python-module.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/prog" "$scratch/tmp" "$scratch/work" "$scratch/home"
export TALV_ROOT=$scratch/drives TALV_PROGRAM_DIR=$scratch/prog HOME=$scratch/home
export TEMP=$scratch/tmp TMP=$scratch/tmp PICKSTEP_SCRATCH=$scratch
unset TALV
if [[ -n ${2:-} ]]; then
  export PYTHONPATH=$(realpath "$2")${PYTHONPATH:+:$PYTHONPATH}
fi
# The first Python that has pytest: Debian's python3-pytest is for its own
# python3, which another python3 earlier on PATH may not see.
python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import pytest' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "SKIP: no python3 with pytest (Debian: python3-pytest)" >&2
  exit 77
fi
# A library built with AddressSanitizer needs its runtime loaded first, and
# the C++ runtime with it: ASan finds the C++ throw it wraps only in a library
# loaded at the start, and Python loads libstdc++ later, with libpickstep.
if [[ -n ${PICKSTEP_LIBRARY:-} ]]; then
  asan=$(ldd "$PICKSTEP_LIBRARY" | awk '/libasan/ { print $3 }')
  if [[ -n $asan ]]; then
    cxx=$(ldd "$PICKSTEP_LIBRARY" | awk '/libstdc\+\+/ { print $3 }')
    export LD_PRELOAD="$asan $cxx" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  fi
fi
cd "$scratch/work"
# No byte-compiled files beside the module: an installed one is the package's.
export PYTHONDONTWRITEBYTECODE=1
"$python" -m pytest -q -p no:cacheprovider "$here"
