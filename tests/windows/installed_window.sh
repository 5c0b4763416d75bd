#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The installed wizard started from its Start-menu entry, as a user starts it,
# in an X server of the test's own, and driven through the example by mouse
# and by keys (wizard_runs.sh); it works in the user's program folder that
# the installation seeded. Pictures of each page in OUT/screens. Exits 77
# (skipped) without Xvfb or xdotool.
# usage: installed_window.sh SHORTCUT.lnk BIN_DIR OUT   (WINEPREFIX: the installation's)
set -euo pipefail
shortcut=$1
bin=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_display.sh"
need xdotool
need Xvfb
scratch=$(mktemp -d /tmp/pickstep-installed-window-XXXXXX)
pid=
trap end_session EXIT
screens=$out/screens
rm -rf "$screens" && mkdir -p "$screens"
# The installation's Wine ran without a display: its desktop, which holds the
# display driver, goes with its server, and comes again on the X server here.
wineserver -k 2>/dev/null || true
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start_x
wine_x11_frames

drive=$WINEPREFIX/drive_c
prog=$(find "$drive/users" -path '*AppData/Local/pickstep' -type d | head -n 1)
[[ -n $prog ]] || {
  echo "window: FAIL: the user's program folder was not made" >&2
  exit 1
}
talvdb="$drive/Program Files/Pickstep/bin/talvdb.exe"
grab=$bin/grab_window.exe
registered='C:\Program Files\Pickstep\bin\pickstep.exe'
. "$here/wizard_session.sh"
. "$here/wizard_runs.sh"
# start opens the entry as the shell does, but Wine's start does not hand on
# the exit status of what a shortcut starts.
status_unknown=yes
launch() {
  "$loader" start /wait /unix "$shortcut" >"$scratch/pickstep.out" 2>&1 &
  pid=$!
}
run_by_mouse
run_by_keys
check_results
say "pictures: $(cd "$screens" && ls | tr '\n' ' ')in $screens"
