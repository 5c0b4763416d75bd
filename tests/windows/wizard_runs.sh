# shellcheck shell=bash
# Sourced after wizard_session.sh: the two runs through the bundled example
# and the checks after them.
run_by_mouse() {
  say "first run: the mouse"
  start_wizard
  [[ $(registry running) == Yes ]] || fail "the registry does not show Pickstep running"
  sleep 0.5
  shot 0-introduction
  local xNext xDefaults
  xNext=$(centre 1320 4800 975 375)
  xDefaults=$(centre 480 4200 2655 255)
  local step property values
  local names=(introduction language autosave logging update-check)
  for step in 1 2 3 4; do
    mark
    click "$xNext" # Begin, then Next
    wait_page $step
    case $step in
      1) property=Language values=(EN NL) ;;
      2) property="Autosave minutes" values=(5 15) ;;
      3) property=Logging values=(Errors All) ;;
      4) property="Update check" values=(Weekly Never) ;;
    esac
    wait_value "$property" "${values[0]}" # the empty property takes the default
    click "$(option $((step == 1 ? 1 : 2)))"
    wait_value "$property" "${values[1]}"
    ((step == 4)) || shot "$step-${names[step]}"
  done
  click "$xDefaults"
  wait_value "Update check" Weekly
  click "$(option 2)"
  wait_value "Update check" Never
  shot 4-update-check
  click "$xNext" # Finnish
  wait_closed 0
  [[ $(registry running) == No ]] || fail "the registry does not show Pickstep stopped"
}

key() { xdotool key --clearmodifiers "$@"; }

run_by_keys() {
  say "second run: the keyboard"
  start_wizard
  timeout 10 xdotool windowfocus --sync "$wid" ||
    fail "the window took no focus"
  sleep 0.5
  mark
  key Return # Begin, the default button
  wait_page 1
  key Down # the page starts with the focus on its selected option (B)
  wait_value Language DE
  key Right
  wait_value Language FI
  shot 5-keyboard
  mark
  key Return # Next, from the options
  wait_page 2
  [[ $(value "Autosave minutes") == 15 ]] || fail "step 2 lost its value"
  key alt+d # Set defaults by its access key
  wait_value "Autosave minutes" 5
  key Up
  wait_value "Autosave minutes" 1
  shot 6-keyboard-defaults
  mark
  key Tab Tab Return # from the option over Set defaults to Back, which takes Enter
  wait_page 1
  [[ $(value "Autosave minutes") == 1 ]] || fail "leaving step 2 did not keep 1"
  key Escape
  wait_closed 3
  [[ $(registry running) == No ]] || fail "Escape did not unregister the wizard"
}

check_results() {
  say "checking the databank, the logs and the registry"
  local pair
  for pair in "Language=FI" "Autosave minutes=1" "Logging=All" "Update check=Never"; do
    [[ $(talvdb_query Sample.cfg "${pair%=*}") == "${pair#*=}" ]] ||
      fail "Sample.cfg lacks $pair: $(tr '\r\n' '  ' <"$prog/Sample.cfg")"
  done
  local f
  for f in Database_IO.log BXQ_use.log STATUS.log Database_IO.log.x; do
    [[ -s $prog/$f ]] || fail "no $f in $prog"
  done
  # The family's programs record their file with the extension in capitals.
  local path
  path=$(registry path)
  [[ ${path,,} == "${registered,,}" ]] || fail "registered path: $path, not $registered"
  [[ $(registry "last login date") =~ ^[0-9]{2}-[0-9]{2}-[0-9]{4}$ ]] || fail "no login date"
  [[ $(registry "last login time") =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "no login time"
  [[ $(registry ID) == "TALV Pickstep v100" ]] || fail "ID: $(registry ID)"
  [[ $(registry Author) == Quellbrook ]] || fail "Author: $(registry Author)"
  grep -qiF "Registered application [Pickstep] at [$registered]" "$prog/STATUS.log" ||
    fail "STATUS.log does not record the registration"
}
