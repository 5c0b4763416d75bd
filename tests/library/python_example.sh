#!/usr/bin/env bash
# Runs the Python example against the library in $PICKSTEP_LIBRARY, in a
# scratch world of its own inside the build tree, and checks what it prints
# and the databank it writes (in Windows-1252).
# Usage: python_example.sh EXAMPLE_SCRIPT SCRATCH_PARENT
set -euo pipefail
example=$(realpath "$1")
scratch=$(mktemp -d "$(realpath "$2")/python-example.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/prog" "$scratch/tmp" "$scratch/work" "$scratch/home"
export TALV_ROOT=$scratch/drives TALV_PROGRAM_DIR=$scratch/prog HOME=$scratch/home
export TEMP=$scratch/tmp TMP=$scratch/tmp
unset TALV
# A library built with AddressSanitizer needs its runtime loaded first;
# Python's own allocations are no leaks of ours.
python=(python3)
asan=$(ldd "$PICKSTEP_LIBRARY" | awk '/libasan/ { print $3 }')
if [[ -n $asan ]]; then
  python=(env LD_PRELOAD="$asan" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" python3)
fi

cd "$scratch/work"
output=$(PYTHONIOENCODING=utf-8 "${python[@]}" "$example" Example.cfg)
expected=$'Colour: Gr\xc3\xbcn\nItems: 2'
if [[ $output != "$expected" ]]; then
  printf 'FAIL: the example printed\n%s\ninstead of\n%s\n' "$output" "$expected" >&2
  exit 1
fi
if ! printf 'Colour=Gr\xfcn\r\nItem1=Apples\r\nItem2=Pears\r\n' | cmp - "$scratch/prog/Example.cfg"; then
  echo "FAIL: the databank holds something else:" >&2
  od -c "$scratch/prog/Example.cfg" >&2
  exit 1
fi
echo "python example: ok"
