#!/usr/bin/env bash
# Checks that the libraries of the system form one line, each linking only
# the ones before it: platform <- log <- databank <- interface <- status <-
# wizard (app) <- the window and the terminal front end <- the programs.
# Reads the target graph that CMake writes (--graphviz).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$here" -B "$work" --graphviz="$work/targets.dot" >/dev/null
line=(talv_platform talv_log talv_databank talv_interface talv_status talv_wizard talv_window
  talv_terminal)
rank() {
  local i
  for i in "${!line[@]}"; do [[ ${line[$i]} == "$1" ]] && echo "$i" && return; done
  echo -1
}
failures=0
# Edges are written as: "nodeA" -> "nodeB" ... // from -> to
while read -r from to; do
  a=$(rank "$from")
  b=$(rank "$to")
  ((a < 0 || b < 0)) && continue
  # The two front ends stand side by side on the wizard.
  if ((b >= a)) && ! [[ $from == talv_terminal && $to == talv_window ]]; then
    echo "FAIL: $from links $to, which does not come before it" >&2
    failures=$((failures + 1))
  fi
done < <(sed -n 's|.*// \(talv_[a-z]*\) -> \(talv_[a-z]*\)$|\1 \2|p' "$work/targets.dot")
for ((i = 1; i < ${#line[@]} - 2; ++i)); do
  grep -q "// ${line[$i]} -> ${line[$((i - 1))]}\$" "$work/targets.dot" ||
    { echo "FAIL: ${line[$i]} does not link ${line[$((i - 1))]}" >&2; failures=$((failures + 1)); }
done
((failures == 0)) || exit 1
echo "module line: ${line[*]}"
