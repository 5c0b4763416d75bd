#!/usr/bin/env bash
# Installs what is missing, builds, and opens the wizard on the bundled example
# script: in a window when a display is present, in this terminal when there
# is none, and otherwise as the non-interactive run of talvdb wizard, which
# takes the defaults (or the choices of --answers FILE). Arguments are
# pickstep's: [--terminal] [--answers FILE] [SCRIPT].
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
bin=${BUILD_DIR:-$here/build}/bin
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || { [ -t 0 ] && [ -t 1 ]; }; then
  # pickstep itself opens the window, or the terminal page without a display.
  exec "$bin/pickstep" "$@"
fi
echo "No display and no terminal: running the wizard without either." >&2
answers=()
while [ $# -gt 0 ]; do
  case $1 in
    --terminal) shift ;;
    --answers) answers=(--answers "${2:-}"); shift $(($# > 1 ? 2 : 1)) ;;
    --answers=*) answers=(--answers "${1#--answers=}"); shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
script=${*:-$bin/Default.txt}
exec "$bin/talvdb" wizard "$script" "${answers[@]}"
