# shellcheck shell=bash
# Sourced by the window's tests: drives pickstep.exe under Wine as a person
# would, through the bundled example, once by mouse clicks at the controls'
# places and once by keys, then checks the databank, the logs and the STATUS
# registry. Every wait is bounded; a picture of each page goes to
# $screens, and one of the window as it stood when a wait failed to
# $screens/failure.png. The caller sets:
#   launch        a function that starts the wizard in the background (pid in $pid)
#   prog          the program's directory, where the logs and Sample.cfg lie
#   talvdb grab   talvdb.exe and grab_window.exe (host paths)
#   screens       where the pictures go
#   registered    the path the registry must record for the wizard
#   status_unknown  set when the wizard's exit status does not reach $pid
loader=$(wine_loader)
log=$prog/Database_IO.log

host_to_windows() { echo "Z:${1//\//\\}"; }
say() { echo "window: $*"; }
fail() {
  if [[ -n ${wid:-} ]]; then "$loader" "$grab" "$(host_to_windows "$screens/failure.png")" || true; fi
  if [[ -f $scratch/pickstep.out ]]; then sed 's/^/  pickstep: /' "$scratch/pickstep.out" >&2; fi
  if [[ -f $log ]]; then tail -n 15 "$log" | sed 's/^/  Database_IO.log: /' >&2; fi
  echo "window: FAIL: $*" >&2
  exit 1
}

# Polls a condition every tenth of a second, for at most the given seconds
# (generous: Wine on a loaded machine can take seconds over a page).
wait_for() {
  local what=$1 seconds=$2 condition=$3
  local deadline=$((SECONDS + seconds))
  until eval "$condition"; do
    ((SECONDS < deadline)) || fail "waited ${seconds}s for $what"
    sleep 0.1
  done
}
# The databank read as it lies, while the wizard runs; talvdb checks at the end.
# (values keep their width when overwritten in place: Query trims them)
value() { tr -d '\r' <"$prog/Sample.cfg" | sed -n "s/^$1=[ ]*//p" | head -n 1 | sed 's/[ ]*$//'; }
wait_value() { wait_for "$1=$2" 20 "[[ \$(value '$1') == '$2' ]]"; }
log_size() { stat -c %s "$log" 2>/dev/null || echo 0; }
# A page is shown once its text was read after the last mark and the
# databank log has gone quiet.
mark() { since=$(log_size); }
wait_page() {
  wait_for "page $1" 20 "tail -c +\$((since + 1)) '$log' 2>/dev/null | grep -q 'Query \[Text$1\]'"
  local size=-1 quiet=0 deadline=$((SECONDS + 20))
  while ((quiet < 3)); do
    ((SECONDS < deadline)) || fail "the databank log never went quiet on page $1"
    local now
    now=$(log_size)
    if [[ $now == "$size" ]]; then quiet=$((quiet + 1)); else quiet=0; fi
    size=$now
    sleep 0.15
  done
}

# The client area is 348 pixels square at 96 dpi (5220 twips, 15 to a
# pixel); Wine draws the frame inside the X window, so the client's corner
# lies a border in and a title bar down.
client=348
find_client() {
  local geometry width height
  geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
  width=${geometry%x*} height=${geometry#*x}
  edge=$(((width - client) / 2))
  top=$((height - client - edge))
  ((edge >= 0 && top > edge && width == client + 2 * edge)) ||
    fail "the window's client area is not ${client}x${client} (window ${geometry})"
}
# Control centres in client pixels from the page's table in twips: the
# column of controls starts at 1440.
centre() { echo $((edge + (1440 + $1 + $3 / 2) / 15)) $((top + ($2 + $4 / 2) / 15)); }
option() { echo $((edge + (1440 + 360) / 15 + 10)) $((top + (1560 + 480 * $1 + 495 / 2) / 15)); }
click() {
  # shellcheck disable=SC2086 # the place is two words
  xdotool mousemove --window "$wid" $1 click 1
}
shot() {
  sleep 0.3 # the last repaint after the log went quiet
  "$loader" "$grab" "$(host_to_windows "$screens/$1.png")" || fail "no picture $1"
}

start_wizard() {
  mark
  launch
  wid=$(timeout 30 xdotool search --sync --name '^TALV Pickstep v100$' | head -n 1) ||
    fail "no window titled TALV Pickstep v100 within 30s"
  [[ -n $wid ]] || fail "no window id"
  wait_for "the introduction" 15 "grep -q 'Query \[Intro\]' '$log' 2>/dev/null"
  find_client
}
# wait_closed STATUS: the wizard's window goes, and the wizard ends with
# STATUS (0 finished, 3 cancelled) where its status reaches the test: a
# shortcut opened by start /wait gives none.
wait_closed() {
  wait_for "the window to go" 15 \
    "! xdotool search --onlyvisible --name '^TALV Pickstep v100\$' >/dev/null 2>&1"
  wait_for "the wizard to end" 15 "! kill -0 $pid 2>/dev/null"
  local status=0
  wait "$pid" || status=$?
  [[ ${status_unknown:-} || $status == "$1" ]] || fail "pickstep.exe exited with status $status, not $1"
}
talvdb_query() { "$loader" "$talvdb" query "$@" | tr -d '\r'; }
registry() { talvdb_query "$(talvdb_query 'C:\FileLoc' STATUS)" "Pickstep $1"; }
