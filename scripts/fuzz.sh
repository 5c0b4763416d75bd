#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs each for a bounded time: scripts/fuzz.sh SECONDS [TARGET...].
# Each run starts from the committed seeds in fuzz/corpus/<target>/ and keeps
# what it learns in a scratch corpus, so the repository stays unchanged.
# Logs and any crashing input land in $FUZZ_OUT (default build-fuzz/runs);
# the script fails when a target finds a fault.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
((${#targets[@]})) || targets=(databank_read set entries wizard)
"$here/scripts/install-deps.sh"
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
out=${FUZZ_OUT:-$build/runs}
cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}
cc=${FUZZ_CC:-$(command -v clang-14 || command -v clang)}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_COMPILER="$cc" -DPICKSTEP_BUILD_FUZZ=ON -DPICKSTEP_BUILD_TESTS=OFF \
  -DPICKSTEP_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target $(printf '%s_fuzzer ' "${targets[@]}")

mkdir -p "$out"
failed=()
for t in "${targets[@]}"; do
  work=$(mktemp -d "${TMPDIR:-/tmp}/pickstep-corpus-$t-XXXXXX")
  echo "== $t: ${seconds}s"
  if "$build/bin/${t}_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -max_len=8192 -print_final_stats=1 -artifact_prefix="$out/$t-" \
      "$work" "$here/fuzz/corpus/$t" >"$out/$t.log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|cov: ' "$out/$t.log" |
      tail -3 || true
  else
    failed+=("$t")
    tail -60 "$out/$t.log"
  fi
  rm -rf "$work"
done
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs and logs in $out)" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran ${seconds}s each without a finding"
