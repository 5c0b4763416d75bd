#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs each for a bounded time: scripts/fuzz.sh SECONDS [TARGET...].
# Each run starts from the committed seeds in fuzz/corpus/<target>/ and keeps
# what it learns in a scratch corpus, so the repository stays unchanged.
# Logs and any crashing input land in $FUZZ_OUT (default <build>/runs);
# the script fails when a target finds a fault.
#
# Long runs: FUZZ_RUNS=N also stops each target after N executions,
# FUZZ_PARALLEL=N runs N targets at once, FUZZ_WORKERS=N runs each target in
# N processes that share its corpus (the N together make FUZZ_RUNS), and
# FUZZ_SANITIZERS=undefined leaves AddressSanitizer out (about twice the
# executions per second) in a build folder of its own. FUZZ_CORPUS=DIR keeps
# what each target learns in DIR/<target>, so a later run goes on from there.
# SIGUSR1 to the <target>_fuzzer processes stops a run early and cleanly,
# with its figures; its scratch files go however it ends.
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
workers=${FUZZ_WORKERS:-1}
scratch_base=/dev/shm
[[ -d $scratch_base && -w $scratch_base ]] || scratch_base=${TMPDIR:-/tmp}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DPICKSTEP_BUILD_FUZZ=ON -DPICKSTEP_FUZZ_SANITIZERS="$sanitizers" -DPICKSTEP_BUILD_TESTS=OFF \
  -DPICKSTEP_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target $(printf '%s_fuzzer ' "${targets[@]}")

# The sum of a final stat over the logs of a target's processes.
final_stat() {
  local name=$1
  shift
  awk -v name="stat::$name:" '$1 == name { n += $2 } END { print n + 0 }' "$@"
}

run_target() {
  local t=$1 work jobs scratch status=0
  local -a flags logs
  if [[ -n ${FUZZ_CORPUS:-} ]]; then
    work=$FUZZ_CORPUS/$t
    mkdir -p "$work"
  else
    work=$(mktemp -d "${TMPDIR:-/tmp}/pickstep-corpus-$t-XXXXXX")
  fi
  flags=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=4096
    -print_final_stats=1 -artifact_prefix="$out/$t-")
  # The target's file worlds, removed below however its processes end.
  scratch=$(mktemp -d "$scratch_base/pickstep-fuzz-$t-XXXXXX")
  export PICKSTEP_FUZZ_SCRATCH=$scratch
  # Allocation stacks are left out of reports for speed; a finding is
  # replayed with the defaults to get them back.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
  if ((workers > 1)); then
    # libFuzzer's own jobs: each takes in the others' finds from the shared
    # corpus and writes fuzz-<job>.log in its working folder.
    jobs=$out/$t-jobs
    rm -rf "$jobs"
    mkdir -p "$jobs"
    local each=$((runs < 0 ? -1 : (runs + workers - 1) / workers))
    (cd "$jobs" && "$build/bin/${t}_fuzzer" "${flags[@]}" -runs="$each" -jobs="$workers" \
      -workers="$workers" "$work" "$here/fuzz/corpus/$t") >"$out/$t.log" 2>&1 || status=$?
    logs=("$jobs"/fuzz-*.log)
  else
    "$build/bin/${t}_fuzzer" "${flags[@]}" -runs="$runs" "$work" "$here/fuzz/corpus/$t" \
      >"$out/$t.log" 2>&1 || status=$?
    logs=("$out/$t.log")
  fi
  rm -rf "$scratch"
  [[ -n ${FUZZ_CORPUS:-} ]] || rm -rf "$work"
  if ((status == 0)); then
    local processes=""
    ((workers == 1)) || processes=" in $workers processes"
    echo "== $t: $(final_stat number_of_executed_units "${logs[@]}") executions," \
      "$(final_stat average_exec_per_sec "${logs[@]}")/s$processes," \
      "$(grep -ohE 'cov: [0-9]+ ft: [0-9]+' "${logs[@]}" | sort -t' ' -k2,2n | tail -1)"
  else
    echo "== $t: FAILED"
    tail -n 60 "${logs[@]}"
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
echo "fuzzing: ${targets[*]} ran without a finding"
