#!/usr/bin/env bash
# pickstep's terminal front end as a person uses it: pickstep runs in a tmux
# session of its own, keys and mouse clicks are typed with send-keys, the
# screen is read with capture-pane and compared with the pictures in
# screens/, and the databank is read with talvdb after each choice.
# Written files stay in a scratch folder (no /dev/null), as CI runs as root.
# Usage: tmux_test.sh BIN_DIR CASE, where CASE is one of the functions named
# case_* below; exits 77 (skipped) when a tmux case finds no tmux.
set -euo pipefail
bin=$(cd "$1" && pwd)
name=$2
here=$(cd "$(dirname "$0")" && pwd)
screens=$here/screens
scratch=$(mktemp -d /tmp/pickstep-tmux-XXXXXX)
socket=$scratch/tmux.socket
session=wizard
# Every wait below ends after this many tenths of a second.
patience=${PICKSTEP_TMUX_PATIENCE:-200}
failures=0

cleanup() {
  tmux -S "$socket" kill-server 2>"$scratch/ignored" || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# Should the test itself be killed (a ctest time-out), a watcher outside its
# process group removes the tmux server and the scratch folder all the same.
setsid bash -c 'while kill -0 "$1" 2>&-; do sleep 1; done
  tmux -S "$2" kill-server 2>&-; rm -rf "$3"' watcher $$ "$socket" "$scratch" <&- >&- 2>&- &

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export TALV_ROOT=$scratch/drives TALV_PROGRAM_DIR=$scratch/prog HOME=$scratch/home
export TEMP=$scratch/tmp TMP=$scratch/tmp LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TALV DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM NO_COLOR ESCDELAY TMUX
mkdir -p "$scratch/prog" "$scratch/tmp" "$scratch/work" "$scratch/home"
# The pane stays when pickstep ends, to be read, and the server when its
# session is closed, for the next.
printf 'set -g remain-on-exit on\nset -g exit-empty off\nset -g default-terminal tmux-256color\n' \
  >"$scratch/tmux.conf"
cp "$bin/Default.txt" "$scratch/prog/Default.txt"
: >"$scratch/prog/Sample.cfg"
cd "$scratch/work"

need_tmux() {
  command -v tmux >"$scratch/ignored" || {
    echo "tmux is not installed: skipped"
    exit 77
  }
}

# start WIDTH HEIGHT [VAR=VALUE...] -- [pickstep arguments...]: pickstep in
# a fresh session. Its standard error goes to $scratch/stderr unless
# errors_on_terminal=1; the pane stays after the program ends.
start() {
  local width=$1 height=$2
  shift 2
  local -a vars=()
  while [[ $1 != -- ]]; do
    vars+=("$1")
    shift
  done
  shift
  local command
  command="cd $(printf %q "$scratch/work") && env ${vars[*]+$(printf '%q ' "${vars[@]}")}"
  command+="$(printf '%q ' "$bin/pickstep" "$@")"
  [[ ${errors_on_terminal:-0} == 1 ]] || command+=" 2>$(printf %q "$scratch/stderr")"
  command+="; echo \$? >$(printf %q "$scratch/status")"
  rm -f "$scratch/status"
  tmux -S "$socket" -f "$scratch/tmux.conf" new-session -d -s "$session" -x "$width" \
    -y "$height" "$command"
}

keys() { tmux -S "$socket" send-keys -t "$session" "$@"; }
resize() { tmux -S "$socket" resize-window -t "$session" -x "$1" -y "$2"; }

# Text without trailing spaces and trailing empty lines.
trimmed() { sed 's/[[:space:]]*$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

screen() { tmux -S "$socket" capture-pane -p -t "$session" | trimmed; }

# until_prints WHAT WANT COMMAND...: waits until COMMAND prints WANT; fails
# saying that it is not WHAT otherwise.
until_prints() {
  local what=$1 want=$2 got
  shift 2
  for ((i = 0; i < patience; i++)); do
    got=$("$@")
    [[ $got == "$want" ]] && return 0
    sleep 0.1
  done
  fail "it is not $what:"
  diff <(echo "$want") <(echo "$got") >&2 || true
}

# screen_is PICTURE: waits until the screen shows screens/PICTURE.txt.
screen_is() { until_prints "the screen $1" "$(trimmed <"$screens/$1.txt")" screen; }

# shows TEXT: waits until a row of the screen holds TEXT.
shows() {
  for ((i = 0; i < patience; i++)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen does not show \"$1\":"
  screen >&2
}

properties=(Language "Autosave minutes" Logging "Update check")

# The example's four properties in Sample.cfg as KEY=VALUE, one a line.
bank() {
  printf '["query","Sample.cfg","%s"]\n' "${properties[@]}" | "$bin/talvdb" --batch |
    sed 's/^{"ok":"\(.*\)"}$/\1/' | paste -d= <(printf '%s\n' "${properties[@]}") -
}

# bank_is LANGUAGE AUTOSAVE LOGGING UPDATE: waits until Sample.cfg holds them.
bank_is() {
  until_prints "the databank $*" \
    "$(paste -d= <(printf '%s\n' "${properties[@]}") <(printf '%s\n' "$@"))" bank
}

# click TEXT: a press and release of the left button on the first character
# of TEXT on the screen, as a terminal reports them (ESC [ M, then the
# button, column and row, each plus 32, counted from 1).
click() {
  local row column
  row=$(screen | grep -nF -- "$1" | head -1 | cut -d: -f1)
  [[ -n $row ]] || {
    fail "nothing to click: \"$1\" is not on the screen"
    return
  }
  column=$(screen | sed -n "${row}p" | awk -v t="$1" '{ print index($0, t) }')
  local x y
  printf -v x '%x' $((32 + column))
  printf -v y '%x' $((32 + row))
  keys -H 1b 5b 4d 20 "$x" "$y" 1b 5b 4d 23 "$x" "$y"
}

# The exit status of pickstep, once it has ended; empty if it does not end.
exit_status() {
  for ((i = 0; i < patience; i++)); do
    [[ -s $scratch/status ]] && break
    sleep 0.1
  done
  cat "$scratch/status" 2>"$scratch/ignored" || true
}

# ended STATUS: waits until pickstep has ended with STATUS, checks that it
# recorded in the registry that it no longer runs, and closes its session.
ended() {
  local status
  status=$(exit_status)
  [[ $status == "$1" ]] || fail "pickstep ended with \"$status\", not $1"
  [[ $("$bin/talvdb" is-running Pickstep 2>"$scratch/ignored") == False ]] ||
    fail "Pickstep is still registered"
  tmux -S "$socket" kill-session -t "$session"
}

no_errors() {
  [[ ! -s $scratch/stderr ]] || fail "standard error: $(<"$scratch/stderr")"
}

# The whole example by keys in 80x24, pickstep choosing the terminal itself
# for want of a display; a choice made in 40x20 in the middle.
case_walk_80x24() {
  need_tmux
  start 80 24 -- # no --terminal
  screen_is 80x24/intro
  bank_is "" "" "" ""
  keys Enter
  screen_is 80x24/step1
  bank_is EN "" "" ""
  keys Down
  bank_is NL "" "" ""
  shows "(*) Nederlands"
  keys Enter
  screen_is 80x24/step2
  bank_is NL 5 "" ""
  resize 40 20
  screen_is 40x20/step2
  keys Down
  bank_is NL 15 "" ""
  shows "(*) Every 15 minutes"
  resize 80 24
  shows " [ << Back ]  [ Next >> ]  [ Exit ]"
  shows "(*) Every 15 minutes"
  keys Enter
  screen_is 80x24/step3
  bank_is NL 15 Errors ""
  keys Up
  bank_is NL 15 Off ""
  keys Enter
  screen_is 80x24/step4
  bank_is NL 15 Off Weekly
  keys Down
  bank_is NL 15 Off Never
  keys Enter # Finnish
  ended 0
  bank_is NL 15 Off Never
  no_errors
}

# The whole example in 40x20 with --terminal beside a display, by mouse and
# keys: Set defaults by key and by click, Back, and a resize to 80x24 and
# back; Escape leaves on the last step.
case_walk_40x20() {
  need_tmux
  start 40 20 DISPLAY=:99 -- --terminal
  screen_is 40x20/intro
  click "[ Begin ]"
  screen_is 40x20/step1
  bank_is EN "" "" ""
  click "Deutsch"
  bank_is DE "" "" ""
  keys d
  bank_is EN "" "" ""
  keys Down Down
  bank_is DE "" "" ""
  click "[ Set defaults ]"
  bank_is EN "" "" ""
  keys Enter
  screen_is 40x20/step2
  bank_is EN 5 "" ""
  keys Up
  bank_is EN 1 "" ""
  keys BSpace
  screen_is 40x20/step1
  resize 80 24
  screen_is 80x24/step1
  resize 40 20
  screen_is 40x20/step1
  click "[ Next >> ]"
  shows "(*) Every minute"
  keys Enter
  screen_is 40x20/step3
  bank_is EN 1 Errors ""
  keys Enter
  screen_is 40x20/step4
  bank_is EN 1 Errors Weekly
  keys Escape
  ended 3
  bank_is EN 1 Errors Weekly
  no_errors
}

# A script named that does not exist: the example, as always, and a warning
# once the page is gone.
case_missing_script() {
  need_tmux
  start 80 24 -- --terminal setpu.txt
  screen_is 80x24/intro
  keys q
  ended 3
  [[ $(<"$scratch/stderr") == "pickstep: choose wizard script: warning: the script setpu.txt was not found; the example "*"Default.txt is shown instead" ]] ||
    fail "standard error: $(<"$scratch/stderr")"
}

# A display that cannot be reached, on a terminal: the terminal front end,
# with a word on why.
case_unreachable_display() {
  need_tmux
  start 80 24 DISPLAY=:4871 --
  screen_is 80x24/intro
  keys q
  ended 3
  [[ $(<"$scratch/stderr") == "pickstep: the display :4871 cannot be reached; the wizard is shown in the terminal" ]] ||
    fail "standard error: $(<"$scratch/stderr")"
}

# wheel DIRECTION: a notch of the mouse wheel, up or down, as a terminal
# reports it (buttons 4 and 5: 64 and 65, plus 32).
wheel() {
  local button
  [[ $1 == up ]] && button=60 || button=61
  keys -H 1b 5b 4d "$button" 30 30
}

# A step text far taller than the terminal: the heading and the first words
# show, the rest scrolls with PgDn, PgUp, Home, End and the wheel, and a line
# says when there is more.
case_scrolling() {
  need_tmux
  local words="" i
  for i in $(seq 1 250); do words+="word$i "; done
  printf 'Text1=%sthe end.\r\nFile1=Sample.cfg\r\nProperty1=Language\r\nOptionA1=English\r\nEffectA1=EN\r\nOptionB1=Dutch\r\nEffectB1=NL\r\nDefault1=A\r\n' \
    "$words" >long.txt
  start 80 24 -- --terminal long.txt
  shows "Step 0/1:"
  keys Enter
  shows "Step 1/1:"
  shows " word1 word2 word3"
  shows "v more below: PgDn"
  keys NPage
  shows "^ more above: PgUp"
  shows "Step 1/1:"
  if screen | grep -q " word1 word2"; then fail "PgDn did not scroll"; fi
  keys End
  shows "(*) English"
  shows "the end."
  keys Home
  shows " word1 word2 word3"
  wheel down
  shows "^ more above: PgUp"
  wheel up
  shows " word1 word2 word3"
  keys Down # a choice by key brings the chosen option into view
  shows "(*) Dutch"
  bank_is NL "" "" ""
  keys q
  ended 3
  # The example at the smallest size shows its question from its first word.
  start 24 10 -- --terminal
  shows "Introduction:"
  keys Enter
  shows "Step 1/4:"
  shows " Which language"
  keys q
  ended 3
}

# The choices of an interactive run saved with --save-answers, replayed on a
# fresh databank by talvdb wizard and by pickstep: the same databank.
case_save_answers() {
  need_tmux
  start 80 24 -- --terminal --save-answers saved.txt
  screen_is 80x24/intro
  keys Enter
  shows "(*) English"
  keys Down Down # Deutsch
  shows "(*) Deutsch"
  keys Enter
  shows "Step 2/4:"
  keys Up
  shows "(*) Every minute"
  keys Enter Enter
  shows "Step 4/4:"
  keys Down
  shows "(*) Never"
  keys Enter
  ended 0
  bank_is DE 1 Errors Never
  cp "$scratch/prog/Sample.cfg" "$scratch/set.cfg"
  grep -qF "# Answers for the wizard script" saved.txt || fail "saved.txt: $(<saved.txt)"
  [[ $(grep -v '^#' saved.txt) == $'1=C\n2=A\n3=B\n4=C' ]] || fail "saved.txt: $(<saved.txt)"
  : >"$scratch/prog/Sample.cfg"
  "$bin/talvdb" wizard "$scratch/prog/Default.txt" --answers saved.txt >"$scratch/ignored" ||
    fail "talvdb wizard --answers saved.txt ends with $?"
  cmp -s "$scratch/prog/Sample.cfg" "$scratch/set.cfg" || fail "the replay by talvdb set: $(bank)"
  : >"$scratch/prog/Sample.cfg"
  start 80 24 -- --terminal --answers saved.txt
  screen_is 80x24/intro
  keys Enter Enter Enter Enter Enter
  ended 0
  cmp -s "$scratch/prog/Sample.cfg" "$scratch/set.cfg" || fail "the replay by pickstep set: $(bank)"
}

# --answers preselects each answer the first time its step is shown; the
# steps it leaves out get their defaults, and a choice made later stands.
case_answers() {
  need_tmux
  printf '# the sample, partly\n1=C\n\n3=a   # no log\n' >answers.txt
  start 80 24 -- --terminal --answers answers.txt
  screen_is 80x24/intro
  keys Enter
  shows "(*) Deutsch"
  bank_is DE "" "" ""
  keys Enter
  screen_is 80x24/step2
  bank_is DE 5 "" ""
  keys BSpace
  shows "(*) Deutsch"
  keys Up
  bank_is NL 5 "" ""
  keys Enter Enter
  shows "(*) Nothing"
  bank_is NL 5 Off ""
  keys Down Down
  bank_is NL 5 All ""
  keys BSpace
  shows "Step 2/4:"
  keys Enter
  shows "(*) Everything"
  keys q
  ended 3
  bank_is NL 5 All ""
  no_errors
}

# Colours where the terminal has them; none with NO_COLOR, where reverse
# video still marks the caption bar.
case_colours() {
  need_tmux
  local colour=$'\e\\[([0-9;]*;)?(3[0-7]|4[0-7]|38;|48;)'
  start 80 24 -- --terminal
  screen_is 80x24/intro
  tmux -S "$socket" capture-pane -e -p -t "$session" | grep -qE "$colour" ||
    fail "no colours without NO_COLOR"
  keys q
  ended 3
  start 80 24 NO_COLOR=1 -- --terminal
  screen_is 80x24/intro
  local page
  page=$(tmux -S "$socket" capture-pane -e -p -t "$session")
  ! grep -qE "$colour" <<<"$page" || fail "colours despite NO_COLOR"
  grep -qF $'\e[7m' <<<"$page" || fail "the caption bar is not in reverse video"
  keys q
  ended 3
}

# Failures go to standard error as the window's do, and the wizard carries
# on; while the page covers the terminal they are held, and shown below it
# once it is gone. Here the temporary folder lies under a plain file, so the
# rebuild of a databank that a longer value needs cannot make its swap file.
case_failures() {
  need_tmux
  : >"$scratch/plain"
  printf 'Intro=Failures\r\nText1=Size?\r\nFile1=Sample.cfg\r\nProperty1=Size\r\nOptionA1=S\r\nEffectA1=1\r\nOptionB1=XL\r\nEffectB1=22222\r\nDefault1=A\r\nText2=Done\r\n' \
    >"$scratch/work/failing.txt"
  errors_on_terminal=1 start 80 24 TEMP="$scratch/plain/tmp" TMP="$scratch/plain/tmp" -- \
    --terminal failing.txt
  shows "Introduction:"
  keys Enter
  shows "(*) S"
  keys Down
  shows "(*) XL"
  # The page says at once that the choice was not saved.
  shows "Not saved (step 1): "
  keys Enter
  shows "Step 2/2:"
  shows "Not saved (step 1): "
  if screen | grep -q "pickstep:"; then fail "a failure was written over the page"; fi
  keys Enter
  shows "pickstep: write option effect:"
  # A choice not written has its own exit status.
  [[ $(exit_status) == 4 ]] || fail "pickstep ended with \"$(exit_status)\", not 4"
  [[ $(<"$scratch/prog/Sample.cfg") == $'Size=1\r' ]] || fail "Sample.cfg: $(<"$scratch/prog/Sample.cfg")"
}

# The registry's warning about an oversized STATUS databank is a message on
# the page; OK lets start-up go on.
case_warning() {
  need_tmux
  {
    printf 'Vorrel path=C:\\Tools\\Vorrel.EXE\r\nVorrel running=Yes\r\n'
    for i in $(seq 1000); do printf 'Filler%04d=%030d\r\n' "$i" 0; done
  } >"$scratch/tmp/STATUS"
  # talvdb, which reads the registry afterwards, waits as briefly.
  export TALV_REPAIR_WAIT_SECONDS=1
  start 80 24 -- --terminal
  screen_is 80x24/warning
  keys Enter
  screen_is 80x24/intro
  grep -qF "STATUS registry: the STATUS databank was not repaired within 1 seconds" \
    "$scratch/stderr" || fail "standard error: $(<"$scratch/stderr")"
  keys q
  ended 3
}

# A terminal too small for the page asks to be larger, and the page comes
# once it is; one that cannot place the cursor is refused before start-up.
case_small() {
  need_tmux
  start 20 8 -- --terminal
  shows "Please make the"
  resize 80 24
  screen_is 80x24/intro
  keys q
  ended 3
  start 80 24 TERM=dumb -- --terminal
  ended 1
  [[ $(<"$scratch/stderr") == "pickstep: the terminal cannot show the wizard's page (TERM is \"dumb\")" ]] ||
    fail "TERM=dumb: $(<"$scratch/stderr")"
  [[ ! -e $scratch/prog/Database_IO.log.x ]] || fail "TERM=dumb: the wizard started"
}

# pickstep's command line without tmux: a bad answers line stops it before
# it starts, and without a terminal it says so.
case_options() {
  local out status
  printf '1=E\n2=E   # step 2 has four options\n' >bad.txt
  status=0
  out=$("$bin/pickstep" --terminal --answers bad.txt 2>&1 </dev/null) || status=$?
  [[ $status == 1 ]] || fail "a bad answers line ends with $status"
  [[ $out == "pickstep: Answers: read line 2 [bad.txt]: step 2 has no option E (2=E)" ]] ||
    fail "a bad answers line says: $out"
  [[ ! -s $scratch/prog/Sample.cfg && ! -e $scratch/tmp/STATUS ]] ||
    fail "a bad answers file let the wizard start"
  status=0
  out=$("$bin/pickstep" --terminal 2>&1 </dev/null) || status=$?
  [[ $status == 1 && $out == "pickstep: --terminal needs a terminal"* ]] ||
    fail "--terminal without a terminal: $status $out"
  status=0
  out=$("$bin/pickstep" 2>&1 </dev/null) || status=$?
  [[ $status == 1 && $out == "pickstep: there is no display, and there is not a terminal"* ]] ||
    fail "no display and no terminal: $status $out"
  # A display that cannot be reached is no abort, and the message says what
  # runs instead.
  status=0
  out=$(DISPLAY=:4871 "$bin/pickstep" 2>&1 </dev/null) || status=$?
  [[ $status == 1 && $out == "pickstep: the display :4871 cannot be reached"* &&
    $out == *"pickstep --terminal"* && $out == *"talvdb wizard"* ]] ||
    fail "an unreachable display without a terminal: $status $out"
  status=0
  out=$("$bin/pickstep" --colour 2>&1 </dev/null) || status=$?
  [[ $status == 2 && $out == "pickstep: unknown option --colour"$'\n'"usage: pickstep"* ]] ||
    fail "an unknown option: $status $out"
  out=$("$bin/pickstep" --help) || fail "--help ends with $?"
  [[ $out == "usage: pickstep [--terminal] [--answers FILE]"* ]] || fail "--help says: $out"
}

"case_$name"
((failures == 0)) || exit 1
echo "$name: passed"
