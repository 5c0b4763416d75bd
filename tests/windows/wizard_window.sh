#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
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
# The scratch world lies in the output folder, not in /tmp: the trusted
# start runs programs only from folders no other account may change, and
# Wine shows /tmp's sticky bit as every right for everyone.
scratch=$(mktemp -d "$out/scratch-XXXXXX")
pid=
# The first folder from the root down to $1 that others may write (the
# sticky bit does not count under Wine); fails when there is none.
folder_others_may_change() {
  local path=$1 mode
  while [[ $path != / ]]; do
    path=$(dirname "$path")
    mode=$(stat -c %a "$path")
    if (((8#$mode & 2) != 0)); then
      echo "$path"
      return 0
    fi
  done
  return 1
}
trap end_session EXIT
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
args=()
launch() {
  "$loader" "$bin/pickstep.exe" "${args[@]}" >"$scratch/pickstep.out" 2>&1 &
  pid=$!
}

# pickstep.exe's own options: refused ones end it with the wizard's statuses
# before any window opens; answers preselect, and the choices made are saved.
run_command_line() {
  say "the command line"
  local status=0
  "$loader" "$bin/pickstep.exe" --bogus >"$scratch/pickstep.out" 2>&1 || status=$?
  { [[ $status == 2 ]] && grep -q '^usage: pickstep' "$scratch/pickstep.out"; } ||
    fail "an unknown option: status $status, $(<"$scratch/pickstep.out")"
  printf '1=E\n9=A\n' >"$scratch/wrong.txt"
  status=0
  "$loader" "$bin/pickstep.exe" --answers "$(host_to_windows "$scratch/wrong.txt")" \
    >"$scratch/pickstep.out" 2>&1 || status=$?
  { [[ $status == 1 ]] && grep -q 'no step 9 (9=A)' "$scratch/pickstep.out"; } ||
    fail "answers for a step the script lacks: status $status, $(<"$scratch/pickstep.out")"
  printf '1=E\n' >"$scratch/answers.txt"
  args=(--answers "$(host_to_windows "$scratch/answers.txt")"
    --save-answers "$(host_to_windows "$scratch/saved.txt")")
  start_wizard
  mark
  click "$(centre 1320 4800 975 375)" # Begin
  wait_page 1
  wait_value Language SV
  click "$(centre 2760 4800 975 375)" # Exit
  wait_closed 3
  grep -qx '1=E' <(tr -d '\r' <"$scratch/saved.txt") || fail "saved answers: $(<"$scratch/saved.txt")"
}

# A choice that cannot be written (its databank's folder is missing) is said on the
# page, and the wizard ends with status 4 however it closes; an option's
# caption too wide for the page ends in an ellipsis.
run_not_saved() {
  say "a choice that cannot be written"
  local script=$scratch/work/blocked.txt
  printf 'Intro=Blocked\nText1=Pick one\nFile1=Blocked\nProperty1=Key\n' >"$script"
  printf 'OptionA1=One, with a caption far wider than the page has room for\nEffectA1=1\n' >>"$script"
  printf 'OptionB1=Two\nEffectB1=2\n' >>"$script"
  # The location databank sends the step's target into a folder that is not.
  mkdir -p "$scratch/drives/c"
  printf 'Blocked=%s\r\n' "$(host_to_windows "$scratch/missing/Blocked.cfg")" >>"$scratch/drives/c/FileLoc"
  args=(blocked.txt)
  start_wizard
  mark
  click "$(centre 1320 4800 975 375)" # Begin
  wait_page 1
  click "$(option 1)"
  wait_for "the failure on standard error" 10 "grep -q 'Blocked.cfg' '$scratch/pickstep.out'"
  shot 7-not-saved
  # The caption the page cuts shows whole under the pointer.
  # shellcheck disable=SC2046 # the place is two words
  xdotool mousemove --window "$wid" $(option 0)
  sleep 1.5
  shot 7-whole-caption
  click "$(centre 2760 4800 975 375)" # Exit
  wait_closed 4
}

# The page keeps its size in inches: at 144 dpi it is 522 pixels square.
set_dpi() { "$loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
run_at_144_dpi() {
  say "at 144 dpi"
  set_dpi 144
  client=522 args=()
  start_wizard
  shot 8-at-144-dpi
  timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"
  key Escape
  wait_closed 3
  set_dpi 96
  client=348
}

# An oversized STATUS databank: the registry's warning is a message box, and
# after OK the maintenance program (vorrel.exe) repairs the databank while
# the wizard waits, then the wizard opens.
run_status_warning() {
  say "the registry's warning"
  local open
  if open=$(folder_others_may_change "$scratch"); then
    say "skipped: $open lies above the scratch world and other users may change it, so the" \
      "trusted start would refuse vorrel.exe there"
    return
  fi
  local status_file=$scratch/tmp/STATUS i
  {
    printf 'Vorrel path=%s\r\n' "$(host_to_windows "$bin/vorrel.exe")"
    for i in $(seq 1200); do printf 'Filler%04d running=No and some text\r\n' "$i"; done
  } >>"$status_file"
  args=()
  launch
  local box
  box=$(timeout 30 xdotool search --sync --name '^TALV STATUS subsystem$' | head -n 1) ||
    fail "no message box titled TALV STATUS subsystem within 30s"
  sleep 0.5
  "$loader" "$grab" "$(host_to_windows "$screens/9-status-warning.png")" 'TALV STATUS subsystem' ||
    fail "no picture of the warning"
  timeout 10 xdotool windowfocus --sync "$box" || fail "the message box took no focus"
  key Return
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^TALV Pickstep v100$' | head -n 1) ||
    fail "the wizard did not open after the warning"
  grep -q 'Vorrel program finnished' "$prog/STATUS.log" || fail "vorrel did not repair the registry"
  timeout 10 xdotool windowfocus --sync "$wid" || fail "the window took no focus"
  key Escape
  wait_closed 3
}

set_dpi 96 # a run that failed at 144 dpi may have left it
run_by_mouse
run_by_keys
check_results
run_command_line
run_not_saved
run_at_144_dpi
run_status_warning
say "pictures: $(cd "$screens" && ls | tr '\n' ' ')in $screens"
