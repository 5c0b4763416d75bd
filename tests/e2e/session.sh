#!/usr/bin/env bash
# The user's side of the end-to-end test: runs as an ordinary account inside
# its own Xvfb server and drives the installed wizard as a person would, with
# mouse clicks at the controls' places and then with the keyboard. Every wait
# is bounded. Screenshots of each page go to WORK/screens, and one of the
# window as it stood when a wait failed, failure.png. The wizard starts from
# the user's home, as a desktop starts it.
# Usage: session.sh WORK   (WORK holds grab_window and receives the results)
set -euo pipefail
work=$1
if [[ -z ${DISPLAY:-} ]]; then
  # A private X server with the display number and cookie that xvfb-run picks.
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi

cd "$HOME"
# A wizard still running when the session ends is ours to stop.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

# A desktop session has a private runtime folder; Qt asks for one.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
user_dir=${XDG_DATA_HOME:-$HOME/.local/share}/pickstep
log=$user_dir/Database_IO.log
screens=$work/screens
mkdir -p "$screens"
say() { echo "e2e: $*"; }
# What the wizard said and the log's last lines, then the reason, last.
fail() {
  if [[ -n ${wid:-} ]]; then "$work/grab_window" "$wid" "$screens/failure.png" 2>/dev/null || true; fi
  if [[ -f $work/pickstep.out ]]; then sed 's/^/  pickstep: /' "$work/pickstep.out" >&2; fi
  if [[ -f $log ]]; then tail -n 15 "$log" | sed 's/^/  Database_IO.log: /' >&2; fi
  echo "e2e: FAIL: $*" >&2
  exit 1
}

# Polls a condition every tenth of a second, for at most the given seconds.
wait_for() {
  local what=$1 seconds=$2 condition=$3
  local deadline=$((SECONDS + seconds))
  until eval "$condition"; do
    ((SECONDS < deadline)) || fail "waited ${seconds}s for $what"
    sleep 0.1
  done
}
value() { talvdb query Sample.cfg "$1"; }
wait_value() { wait_for "$1=$2" 10 "[[ \$(value '$1') == '$2' ]]"; }
# A page is shown once its text was read and the databank log has gone quiet.
wait_page() {
  wait_for "page $1" 10 "grep -q 'Query \[Text$1\]' '$log' 2>/dev/null"
  local size=-1 quiet=0 deadline=$((SECONDS + 10))
  while ((quiet < 3)); do
    ((SECONDS < deadline)) || fail "the databank log never went quiet on page $1"
    local now
    now=$(stat -c %s "$log")
    if [[ $now == "$size" ]]; then quiet=$((quiet + 1)); else quiet=0; fi
    size=$now
    sleep 0.15
  done
}

# Control centres in window pixels, from the window's table in twips (15 to a
# pixel): Frame1 lies at 1440,0 and holds the controls.
centre() { echo $(((1440 + $1 + $3 / 2) / 15)) $((($2 + $4 / 2) / 15)); }
xNext=$(centre 1320 4800 975 375)
xBack=$(centre 240 4800 975 375)
xDefaults=$(centre 480 4200 2655 255)
# An option reacts on its round indicator and caption, at the left of its box.
option() { echo $(((1440 + 360) / 15 + 10)) $(((1560 + 480 * $1 + 495 / 2) / 15)); }
click() {
  # shellcheck disable=SC2086 # the place is two words
  xdotool mousemove --window "$wid" $1 click 1
}
shot() {
  sleep 0.3 # the last repaint after the log went quiet
  "$work/grab_window" "$wid" "$screens/$1.png" || fail "no screenshot $1"
}

start_wizard() {
  pickstep >"$work/pickstep.out" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --name '^TALV Pickstep v100$' | head -n 1) ||
    fail "no window titled TALV Pickstep v100 within 30s"
  [[ -n $wid ]] || fail "no window id"
  wait_for "the introduction" 10 "grep -q 'Query \[Intro\]' '$log' 2>/dev/null"
}
# wait_closed STATUS: the wizard ends with STATUS (0 finished, 3 cancelled).
wait_closed() {
  wait_for "the wizard to end" 15 "! kill -0 $pid 2>/dev/null"
  local status=0
  wait "$pid" || status=$?
  [[ $status == "$1" ]] || fail "pickstep exited with status $status, not $1"
}
registry() {
  local status_path
  status_path=$(talvdb query 'C:\FileLoc' STATUS)
  talvdb query "$status_path" "Pickstep $1"
}

say "first run: the mouse, on a fresh account"
[[ ! -e $user_dir ]] || fail "the user's folder exists before the first run"
started=$SECONDS
start_wizard
say "window $wid found after $((SECONDS - started))s"
[[ -f $user_dir/Default.txt && -f $user_dir/Sample.cfg ]] || fail "the user's folder was not seeded"
grep -qx "$wid" <<<"$(xdotool search --classname '^pickstep$')" || fail "the window's class name is not pickstep"
[[ $(xdotool getwindowgeometry "$wid") == *"Geometry: 348x348"* ]] || fail "the window is not 348x348"
[[ $(registry running) == Yes ]] || fail "the registry does not show Pickstep running"
sleep 0.5
shot 0-introduction

click "$xNext" # Begin
wait_page 1
wait_value Language EN # the empty property takes the default, A
click "$(option 1)"
wait_value Language NL
shot 1-language

click "$xNext"
wait_page 2
wait_value "Autosave minutes" 5
click "$(option 2)"
wait_value "Autosave minutes" 15
shot 2-autosave

click "$xNext"
wait_page 3
wait_value Logging Errors
click "$(option 2)"
wait_value Logging All
shot 3-logging

click "$xNext"
wait_page 4
wait_value "Update check" Weekly
click "$(option 2)"
wait_value "Update check" Never
click "$xDefaults"
wait_value "Update check" Weekly
click "$(option 2)"
wait_value "Update check" Never
shot 4-update-check

click "$xNext" # Finnish
wait_closed 0
[[ $(registry running) == No ]] || fail "the registry does not show Pickstep stopped"
say "first run done in $((SECONDS - started))s"

say "second run: the keyboard"
started=$SECONDS
start_wizard
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"
sleep 0.5
xdotool key Return # Begin, the default button
wait_page 1
xdotool key Down # the page starts with the focus on its selected option
wait_value Language DE
xdotool key Right
wait_value Language FI
shot 5-keyboard
xdotool key Return # Next, from the options
wait_page 2
[[ $(value "Autosave minutes") == 15 ]] || fail "step 2 lost its value"
xdotool key Escape
wait_closed 3
[[ $(value Language) == FI ]] || fail "leaving step 1 did not keep FI"
[[ $(registry running) == No ]] || fail "Escape did not unregister the wizard"
say "second run done in $((SECONDS - started))s"
