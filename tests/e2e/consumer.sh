#!/usr/bin/env bash
# Builds the example consumer (examples/consumer) against an installed
# libpickstep-dev twice, once with CMake's find_package and once with
# pkg-config, and runs both beside the installed talvdb on one databank, all
# three appending to one series at once. Then it reads the databank's text
# itself: every member written must be there exactly once, numbered 1..n
# without a gap, and the writers' own keys must hold their counts. Last, the
# Python example (examples/python) runs over the installed C interface.
# Usage: tests/e2e/consumer.sh PREFIX WORK_DIR [LIBDIR]
# (PREFIX: /usr when installed; LIBDIR: the library's folder, by default the
# architecture's own under PREFIX/lib)
set -euo pipefail
prefix=$1
work=$2
libdir=${3:-$prefix/lib/$(gcc -print-multiarch)}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/../../examples/consumer
say() { echo "e2e: $*"; }
fail() {
  echo "e2e: FAIL: $*" >&2
  exit 1
}
mkdir -p "$work"
export CMAKE_PREFIX_PATH=$prefix PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $prefix == /usr ]] || export LD_LIBRARY_PATH=$libdir
talvdb=$prefix/bin/talvdb

say "building the consumer with CMake and with pkg-config"
cmake -S "$source_dir" -B "$work/cmake" -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 || {
  cat "$work/cmake.log" >&2
  fail "the consumer does not build with find_package(Pickstep)"
}
mkdir -p "$work/pkg-config"
# shellcheck disable=SC2046 # pkg-config gives one flag per word
g++ -std=c++17 -O2 -o "$work/pkg-config/pickstep-consumer" "$source_dir/consumer.cpp" \
  $(pkg-config --cflags --libs pickstep) || fail "the consumer does not build with pkg-config"
# The loader may name /usr/lib by its merged alias /lib.
installed=$(realpath "$libdir/libpickstep.so.1")
for consumer in "$work"/{cmake,pkg-config}/pickstep-consumer; do
  loaded=$(ldd "$consumer" | awk '$1 == "libpickstep.so.1" {print $3}')
  [[ -n $loaded && $(realpath "$loaded") == "$installed" ]] ||
    fail "$consumer does not load the installed library but '$loaded'"
done

say "running both consumers beside talvdb on one databank"
data=$work/shared
mkdir -p "$data"
# The drive Z: is the host's root, so this names the folder as the family does.
databank="Z:$(tr / '\\' <<<"$data")\\Orders.cfg"
# Each program keeps its logs and bare names in a folder of its own.
run() { env HOME="$work/home" TALV="$work/tmp" "$@"; }
mkdir -p "$work/home" "$work/tmp"
members=2000
talvdb_members=200
# talvdb starts one process per member, so it runs through the consumers' time.
(
  for i in $(seq 1 "$talvdb_members"); do
    run "$talvdb" append-serial "$databank" Item "talvdb-$i" >/dev/null || exit 1
  done
) &
talvdb_loop=$!
run "$work/cmake/pickstep-consumer" "$databank" Item cmake "$members" >"$work/cmake.out" 2>&1 &
first=$!
run "$work/pkg-config/pickstep-consumer" "$databank" Item pkgconfig "$members" >"$work/pkg-config.out" 2>&1 &
second=$!
wait "$first" || fail "the CMake-built consumer failed: $(cat "$work/cmake.out")"
wait "$second" || fail "the pkg-config-built consumer failed: $(cat "$work/pkg-config.out")"
wait "$talvdb_loop" || fail "talvdb failed to append beside the consumers"

# What every writer wrote, against what the file holds.
file=$data/Orders.cfg
{
  for writer in cmake pkgconfig; do seq -f "$writer-%g" 1 "$members"; done
  seq -f "talvdb-%g" 1 "$talvdb_members"
} | sort >"$work/expected"
tr -d '\r' <"$file" | sed -n 's/^Item\([0-9]*\)=\(.*\)$/\1 \2/p' >"$work/members"
cut -d' ' -f2- "$work/members" | sed 's/ *$//' | sort >"$work/found"
diff -q "$work/expected" "$work/found" >/dev/null ||
  fail "members lost or doubled: $(diff "$work/expected" "$work/found" | head -5 | tr '\n' ' ')"
total=$(wc -l <"$work/expected")
[[ $(cut -d' ' -f1 "$work/members" | sort -n | tr '\n' ' ') == "$(seq -s ' ' 1 "$total") " ]] ||
  fail "the series is not numbered 1..$total without a gap"
for writer in cmake pkgconfig; do
  [[ $(run "$talvdb" query "$databank" "$writer done") == "$members" ]] ||
    fail "the key '$writer done' does not hold $members"
done
say "$total members from three writers at once, none lost or doubled"

say "running the Python example over the C interface"
example=$here/../../examples/python/pickstep_example.py
[[ $prefix == /usr ]] || export PICKSTEP_LIBRARY=$libdir/libpickstep.so.1
answer=$(run python3 "$example" "Z:$(tr / '\\' <<<"$data")\\Python.cfg") ||
  fail "the Python example failed: $answer"
[[ $answer == $'Colour: Grün\nItems: 2' ]] || fail "the Python example answered: $answer"

# The module of python3-pickstep, as installed, over the installed library.
if [[ $prefix == /usr ]]; then
  say "running the Python module's tests against python3-pickstep"
  found=$(/usr/bin/python3 -c 'import pickstep; print(pickstep.__file__)') ||
    fail "import pickstep fails: $found"
  [[ $found == /usr/lib/python3/dist-packages/pickstep/* ]] ||
    fail "import pickstep finds $found, not the installed module"
  bash "$here/../python/run.sh" "$work" || fail "the Python module's tests failed"
fi
