#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs each for a bounded time: scripts/fuzz.sh SECONDS [TARGET...].
# Each run starts from the committed seeds in fuzz/corpus/<target>/ and keeps
# what it learns in a scratch corpus, so the repository stays unchanged.
# Logs and any crashing input land in $FUZZ_OUT (default <build>/runs);
# the script fails when a target finds a fault.
#
# Long runs: FUZZ_RUNS=N also stops each target after N executions,
# FUZZ_PARALLEL=N runs N targets at once, and FUZZ_SANITIZERS=undefined
# leaves AddressSanitizer out (about twice the executions per second) in a
# build folder of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
((${#targets[@]})) || targets=(databank_read set entries wizard)
"$here/scripts/install-deps.sh"
sanitizers=${FUZZ_SANITIZERS:-address,undefined}
default_build=$here/build-fuzz
[[ $sanitizers == address,undefined ]] || default_build=$here/build-fuzz-${sanitizers//,/-}
build=${FUZZ_BUILD_DIR:-$default_build}
out=${FUZZ_OUT:-$build/runs}
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
runs=${FUZZ_RUNS:--1}
parallel=${FUZZ_PARALLEL:-1}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DPICKSTEP_BUILD_FUZZ=ON -DPICKSTEP_FUZZ_SANITIZERS="$sanitizers" -DPICKSTEP_BUILD_TESTS=OFF \
  -DPICKSTEP_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target $(printf '%s_fuzzer ' "${targets[@]}")

run_target() {
  local t=$1 work
  work=$(mktemp -d "${TMPDIR:-/tmp}/pickstep-corpus-$t-XXXXXX")
  # Allocation stacks are left out of reports for speed; a finding is
  # replayed with the defaults to get them back.
  if ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0} "$build/bin/${t}_fuzzer" \
      -max_total_time="$seconds" -runs="$runs" -timeout=30 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$out/$t-" "$work" "$here/fuzz/corpus/$t" \
      >"$out/$t.log" 2>&1; then
    echo "== $t: $(grep -E '^stat::number_of_executed_units' "$out/$t.log" | awk '{print $2}') executions," \
      "$(grep -E '^stat::average_exec_per_sec' "$out/$t.log" | awk '{print $2}')/s," \
      "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$out/$t.log" | tail -1)"
    rm -rf "$work"
  else
    echo "== $t: FAILED"
    tail -60 "$out/$t.log"
    rm -rf "$work"
    return 1
  fi
}

mkdir -p "$out"
echo "fuzzing ${targets[*]} (${seconds}s each, sanitizers: $sanitizers)"
for t in "${targets[@]}"; do
  rm -f "$out/$t.failed"
  { run_target "$t" || touch "$out/$t.failed"; } &
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
done
wait
failed=()
for t in "${targets[@]}"; do
  [[ ! -e $out/$t.failed ]] || failed+=("$t")
done
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs and logs in $out)" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran without a finding"
