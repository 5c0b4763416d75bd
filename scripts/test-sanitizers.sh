#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ (or $ASAN_BUILD_DIR) and runs the whole test suite there, the
# window tests included (offscreen). Any memory fault, leak or undefined
# behaviour fails the test that met it. Leaks inside Qt's and the system's
# own libraries are suppressed by scripts/sanitizers/lsan.supp, and one false
# report of the strict string checks in xkbcommon by asan.supp; none of ours.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build=${ASAN_BUILD_DIR:-$here/build-asan}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICKSTEP_SANITIZE=ON \
  -DPICKSTEP_WERROR="${PICKSTEP_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$here/scripts/sanitizers/asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
