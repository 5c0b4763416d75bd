#!/usr/bin/env bash
# Installs what is missing, builds, and opens the wizard on the bundled example
# script. Without a display, the same script runs through the headless wizard.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
bin=${BUILD_DIR:-$here/build}/bin
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/pickstep" "$@"
fi
echo "No display found: running the example wizard without a window." >&2
exec "$bin/talvdb" wizard "$bin/Default.txt"
