#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in the build's own prefix:
# WINEPREFIX, else the folder "wine" beside the program's bin/ folder. A
# persistent wineserver (-p) keeps each start short; the first start makes
# the prefix (about 6 s). Wine's own messages stay out of the program's output.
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
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$loader" wineboot --init >/dev/null 2>&1 || true
fi
wineserver -p >/dev/null 2>&1 || true
exec "$loader" "$program" "$@"
