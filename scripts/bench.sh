#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ (or $BUILD_DIR) and runs
# them: one table on standard output, every figure of the store beside its
# floor and its peers from this one run. Arguments go to pickstep_bench
# (Google Benchmark flags, e.g. --benchmark_filter=query); --build-only
# builds them and stops, as CI does to keep them building.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build=${BUILD_DIR:-$here/build-bench}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPICKSTEP_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target pickstep_bench >/dev/null
[[ ${1:-} == --build-only ]] && exit 0
exec "$build/bin/pickstep_bench" "$@"
