#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in the build's own prefix:
# WINEPREFIX, else the folder "wine" beside the program's bin/ folder. Wine's
# own messages stay out of the program's output.
#
# Wine's server and its system processes (services.exe, winedevice.exe, ...)
# keep the standard output and error they were started with for as long as
# they live. Started by a program whose output goes to a pipe (ctest, test
# discovery), they would hold that pipe open, and the reader would wait for
# its end until its timeout. So the first start makes the prefix (about 6 s),
# starts one persistent wineserver and the system processes with nothing but
# /dev/null, under a lock, before any program runs; every later start finds
# them up and costs a fraction of a second.
set -euo pipefail
program=$1
shift
if [ -z "${WINEPREFIX:-}" ]; then
  bin=$(cd "$(dirname "$program")" && pwd)
  export WINEPREFIX=$(dirname "$bin")/wine
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# No display: console programs need none, and Wine must not look for one.
unset DISPLAY WAYLAND_DISPLAY
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=wine64
mkdir -p "$WINEPREFIX"
# Programs started side by side wait here for the one that starts Wine.
exec 9>"$WINEPREFIX.lock"
flock 9
# Exit status 0: no server was running for the prefix and this one is new.
# The lock stays with this script alone: what Wine starts here outlives it.
if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
  boot=()
  [ -f "$WINEPREFIX/system.reg" ] || boot=(--init)
  "$loader" wineboot "${boot[@]}" </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
# Wine's own messages are off: a program that fails says at least how.
status=0
"$loader" "$program" "$@" || status=$?
[ "$status" -eq 0 ] || echo "wine-run: $(basename "$program") ended with status $status" >&2
exit "$status"
