#!/usr/bin/env bash
# pickstep.exe from the build under Wine, in an X server of the test's own,
# driven by xdotool through the bundled example by mouse and by keys, in a
# scratch world (drives, program directory and temporary folder of its own);
# pictures of each page in OUT/screens. Exits 77 (skipped) without Xvfb or
# xdotool.
# usage: wizard_window.sh BIN_DIR OUT
set -euo pipefail
bin=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_display.sh"
need xdotool
need Xvfb
scratch=$(mktemp -d /tmp/pickstep-window-XXXXXX)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  if [[ -n ${xvfb:-} ]]; then kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
# The prefix is kept between runs (making one takes seconds); the wizard
# writes nothing there, only in the scratch world.
export WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
screens=$out/screens
rm -rf "$screens" && mkdir -p "$screens"
start_x
wine_x11_frames

prog=$scratch/prog
mkdir -p "$prog" "$scratch/drives" "$scratch/tmp" "$scratch/work"
cp "$bin/Default.txt" "$prog/"
: >"$prog/Sample.cfg"
talvdb=$bin/talvdb.exe grab=$bin/grab_window.exe
. "$here/wizard_session.sh"
. "$here/wizard_runs.sh"
# Wine puts its own TEMP and TMP in front of the host's; TALV names the
# temporary folder, where the STATUS registry lies, before them.
export TALV_ROOT TALV_PROGRAM_DIR TALV
TALV_ROOT=$(host_to_windows "$scratch/drives")
TALV_PROGRAM_DIR=$(host_to_windows "$prog")
TALV=$(host_to_windows "$scratch/tmp")
registered=$(host_to_windows "$bin/pickstep.exe")
cd "$scratch/work"
launch() {
  "$loader" "$bin/pickstep.exe" >"$scratch/pickstep.out" 2>&1 &
  pid=$!
}
run_by_mouse
run_by_keys
check_results
say "pictures: $(cd "$screens" && ls | tr '\n' ' ')in $screens"
