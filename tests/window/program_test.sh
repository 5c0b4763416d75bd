#!/usr/bin/env bash
# pickstep's window as a program: ended by a signal or by a display that
# goes away, where the registry must say afterwards that the wizard no
# longer runs and the program must end with the status of a cancelled
# wizard (3), not abort; and driven by keys on an X display with xdotool.
# Usage: program_test.sh BIN_DIR CASE, CASE one of the case_* functions;
# exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
bin=$(cd "$1" && pwd)
name=$2
scratch=$(mktemp -d /tmp/pickstep-ending-XXXXXX)
children=()
# An X server is waited for, so that the next test's server does not meet
# this one's socket and lock file being removed.
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>"$scratch/ignored" || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>"$scratch/ignored" || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export TALV_ROOT=$scratch/drives TALV_PROGRAM_DIR=$scratch/prog HOME=$scratch/home
export TEMP=$scratch/tmp TMP=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run
unset TALV DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$scratch/prog" "$scratch/tmp" "$scratch/work" "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
cp "$bin/Default.txt" "$scratch/prog/Default.txt"
: >"$scratch/prog/Sample.cfg"
cd "$scratch/work"

running() { "$bin/talvdb" is-running Pickstep; }

# Waits until the wizard has registered as running.
wait_running() {
  for _ in $(seq 100); do
    [[ $(running) == True ]] && return 0
    sleep 0.1
  done
  fail "pickstep never registered as running; its standard error: $(<"$scratch/stderr")"
  return 1
}

# expect_end PID WHAT: the wizard ends with status 3 and unregistered.
expect_end() {
  local status=0
  wait "$1" || status=$?
  [[ $status == 3 ]] || fail "$2: exit status $status, not 3; its standard error: $(<"$scratch/stderr")"
  [[ $(running) == False ]] || fail "$2: the registry still says running"
}

case_signals() {
  for signal in TERM INT HUP; do
    QT_QPA_PLATFORM=offscreen "$bin/pickstep" 2>"$scratch/stderr" &
    local pid=$!
    children+=("$pid")
    wait_running || continue
    kill -"$signal" "$pid"
    expect_end "$pid" "SIG$signal"
  done
}

need() {
  command -v "$1" >"$scratch/ignored" || {
    echo "$1 is not installed: skipped"
    exit 77
  }
}

# start_x: an X server of the test's own on a free display, which Xvfb
# chooses and names; the display in $display, its process in $xvfb.
start_x() {
  need Xvfb
  : >"$scratch/display"
  Xvfb -displayfd 3 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb=$!
  children+=("$xvfb")
  for _ in $(seq 100); do
    [[ -s $scratch/display ]] && break
    sleep 0.1
  done
  [[ -s $scratch/display ]] || {
    fail "Xvfb did not start: $(<"$scratch/xvfb.log")"
    exit 1
  }
  display=:$(head -1 "$scratch/display")
}

case_display_lost() {
  start_x
  DISPLAY=$display "$bin/pickstep" 2>"$scratch/stderr" &
  local pid=$!
  children+=("$pid")
  wait_running || return 0
  kill "$xvfb"
  expect_end "$pid" "lost display"
  wait "$xvfb" 2>"$scratch/ignored" || true
}

# value KEY: the example's databank value.
value() { "$bin/talvdb" query Sample.cfg "$1"; }

# Begin, Down, Enter on the real window: the page starts with the focus on
# its selected option, so Down chooses the next language and Enter goes on.
case_keys() {
  start_x
  need xdotool
  DISPLAY=$display "$bin/pickstep" 2>"$scratch/stderr" &
  local pid=$!
  children+=("$pid")
  wait_running || return 0
  local wid
  wid=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible \
    --name '^TALV Pickstep v100$' | head -n 1)
  # A window just mapped may refuse the focus for a moment.
  for _ in $(seq 20); do
    DISPLAY=$display timeout 10 xdotool windowfocus --sync "$wid" 2>"$scratch/ignored" && break
    sleep 0.2
  done
  sleep 0.5
  DISPLAY=$display xdotool key Return # Begin
  for _ in $(seq 50); do [[ $(value Language) == EN ]] && break; sleep 0.1; done
  DISPLAY=$display xdotool key Down Return
  for _ in $(seq 50); do [[ $(value "Autosave minutes") == 5 ]] && break; sleep 0.1; done
  [[ $(value Language) == NL ]] || fail "Down on step 1 chose \"$(value Language)\", not NL"
  [[ $(value "Autosave minutes") == 5 ]] || fail "Enter did not go on to step 2"
  [[ $(running) == True ]] || fail "the wizard ended"
  DISPLAY=$display xdotool key Escape
  expect_end "$pid" "Escape"
}

"case_$name"
exit $((failures > 0))
