#!/usr/bin/env bash
# Checks that the libraries of the system form one line, each linking only
# the ones before it: platform <- log <- databank <- interface <- status <-
# the library's calls (talv_api) <- the library, shared (pickstep_library)
# or static for the tests (talv_store) <- the wizard (app) <- the window and
# the terminal front end <- the programs. Above the library nothing links a
# module of the store directly, and the sources of app/ and tools/ include
# only the library's public headers (<pickstep/...>) of the store: the
# programs use the store as any other program of the family does. Only
# app/modules.cpp, the reset of every module for the tests, and the console
# helper reach inside. Reads the target graph that CMake writes (--graphviz).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$here" -B "$work" --graphviz="$work/targets.dot" >/dev/null
store=(talv_platform talv_log talv_databank talv_interface talv_status talv_api)
library=(pickstep_library talv_store)
above=(pickstep_store talv_wizard talv_window talv_terminal talv_console pickstep talvdb vorrel)
failures=0
problem() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
rank() {
  local i
  for i in "${!store[@]}"; do [[ ${store[$i]} == "$1" ]] && echo "$i" && return; done
  echo -1
}
member() {
  local wanted=$1 item
  shift
  for item; do [[ $item == "$wanted" ]] && return 0; done
  return 1
}
# Edges are written as: "nodeA" -> "nodeB" ... // from -> to
edges=$(sed -n 's|.*// \([A-Za-z_]*\) -> \([A-Za-z_]*\)$|\1 \2|p' "$work/targets.dot")
links() { grep -qx "$1 $2" <<<"$edges"; }
while read -r from to; do
  a=$(rank "$from")
  b=$(rank "$to")
  if ((a >= 0 && b >= a)); then problem "$from links $to, which does not come before it"; fi
  if member "$from" "${library[@]}" && ! member "$to" talv_api talv_status; then
    problem "$from links $to: the library stands on the store's calls alone"
  fi
  if member "$from" "${above[@]}" && { ((b >= 0)) || [[ $to == talv_store ]]; }; then
    problem "$from links $to, a part of the store, instead of the library"
  fi
done <<<"$edges"
for ((i = 1; i < ${#store[@]}; ++i)); do
  links "${store[$i]}" "${store[$((i - 1))]}" || problem "${store[$i]} does not link ${store[$((i - 1))]}"
done
for lib in "${library[@]}"; do links "$lib" talv_api || problem "$lib does not link talv_api"; done
links talv_wizard pickstep_store || problem "talv_wizard does not link the library"
links pickstep_store pickstep_library || problem "the programs' store is not the shared library"
for front in talv_window talv_terminal; do
  links "$front" talv_wizard || problem "$front does not link talv_wizard"
done

# The sources above the library include the store's public headers only.
inside=$(cd "$here" && grep -rnE '#include "(platform|log|databank|interface|status)/' app tools |
  grep -vE '^app/modules\.cpp:|"platform/standard_error\.h"' || true)
[[ -z $inside ]] || problem "sources above the library reach inside the store: $inside"
((failures == 0)) || exit 1
echo "module line: ${store[*]} <- ${library[*]} <- talv_wizard <- talv_window talv_terminal <- the programs"
