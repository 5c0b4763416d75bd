#!/usr/bin/env bash
# Checks the documents that ship with the programs: every command that
# `talvdb --help` lists answers `talvdb COMMAND --help` and has its entry in
# the manual page, and the manual pages pass groff's checks where groff is
# installed. The desktop entry has its own check (check-desktop-files.sh).
# Usage: check-documents.sh TALVDB PACKAGING_DIR
set -euo pipefail
talvdb=$1
dir=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mapfile -t commands < <("$talvdb" --help | sed -n '/^Commands:/,$p' | sed -n 's/^talvdb \([a-z-]*\).*/\1/p')
((${#commands[@]} >= 40)) || fail "talvdb --help lists only ${#commands[@]} commands"
for c in "${commands[@]}"; do
  out=$("$talvdb" "$c" --help) || fail "talvdb $c --help exits $?"
  [[ $(head -1 <<<"$out") == "talvdb $c"* ]] || fail "talvdb $c --help does not name the command"
  [[ -n $(sed -n 2p <<<"$out" | tr -d ' ') ]] || fail "talvdb $c --help has no description"
  grep -qF "\\fB${c//-/\\-}\\fR" "$dir/man/talvdb.1" || fail "talvdb.1 does not describe $c"
done

# Every call that capi.h declares is described in a section-3 page.
capi=$dir/../library/include/pickstep/capi.h
mapfile -t calls < <(grep -o 'PICKSTEP_API [^(]*\bpickstep_[a-z0-9_]*(' "$capi" | grep -o 'pickstep_[a-z0-9_]*')
((${#calls[@]} >= 80)) || fail "capi.h declares only ${#calls[@]} calls"
for c in "${calls[@]}"; do
  grep -qF ".BR ${c} ()" "$dir"/man/*.3 || fail "no section-3 page describes $c"
done

for page in "$dir"/man/*.1 "$dir"/man/*.3; do
  if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
    [[ -z $warnings ]] || fail "$page: $warnings"
  fi
  grep -q '^\.SH NAME' "$page" || fail "$page has no NAME section"
done

echo "${#commands[@]} commands, ${#calls[@]} C calls, $(ls "$dir"/man/*.[13] | wc -l) manual pages checked: $failures failures"
((failures == 0))
