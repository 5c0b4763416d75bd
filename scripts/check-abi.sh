#!/usr/bin/env bash
# Checks libpickstep's ABI against the stored baseline of the last release
# (library/abi/libpickstep-<version>.abi) with abidiff: a change that would
# break a program linked against libpickstep.so.1 (a symbol removed, a type
# or a signature changed) fails here, before it lands; additions pass.
# The library is built with debug information in build-abi/ (or $ABI_BUILD_DIR),
# so that abidiff sees the types of the public headers, not only the symbols.
#
# A deliberate break moves the SONAME and the baseline together (README,
# "The library's ABI"); a new baseline is written with --write-baseline.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ABI_BUILD_DIR:-$here/build-abi}
baseline=$here/library/abi/libpickstep-1.0.0.abi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-Og -g" \
  -DPICKSTEP_BUILD_TESTS=OFF -DPICKSTEP_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target pickstep_library >/dev/null
library=$(readlink -f "$build/lib/libpickstep.so")
headers=(--headers-dir "$here/library/include/pickstep" --headers-dir "$build/library/include/pickstep")
if [ "${1:-}" = "--write-baseline" ]; then
  abidw "${headers[@]}" --drop-undefined-syms --no-corpus-path --no-show-locs --no-comp-dir-path \
    --type-id-style hash --out-file "$baseline" "$library"
  echo "abi: baseline written to $baseline"
  exit 0
fi
status=0
abidiff --headers-dir2 "$here/library/include/pickstep" \
  --headers-dir2 "$build/library/include/pickstep" --drop-private-types \
  "$baseline" "$library" >"$build/abidiff.txt" || status=$?
# abidiff's status is a bit set: 1 its own error, 2 wrong use, 4 a change,
# 8 a change that breaks the ABI. Additions alone give 4.
if ((status & 3)); then
  cat "$build/abidiff.txt" >&2
  echo "abi: abidiff could not compare (status $status)" >&2
  exit 1
fi
if ((status & 8)); then
  cat "$build/abidiff.txt" >&2
  echo "abi: FAIL: libpickstep breaks the ABI of $(basename "$baseline" .abi)" >&2
  exit 1
fi
echo "abi: compatible with $(basename "$baseline" .abi) ($(head -1 "$build/abidiff.txt"))"
