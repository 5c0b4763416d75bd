#!/usr/bin/env bash
# Installs pickstep-setup-<version>.exe silently under Wine, checks that every
# file and the entries landed, runs talvdb.exe set and query from the
# installed folder, drives the wizard from its Start-menu entry through the
# example (installed_window.sh, where Xvfb and xdotool are there),
# uninstalls, and checks that nothing of the program is left. An installer's exit status alone proves nothing (a stub Wine cannot
# run still exits 0), so every step looks at what is there.
# usage: installer.sh SETUP.exe WINE_RUN_SCRIPT SOURCE_DIR
set -euo pipefail
setup=$1
run=$2
source=$3
# A prefix of its own, made fresh, so the check sees only this installation.
export WINEPREFIX
WINEPREFIX=$(dirname "$setup")/wine-installer
rm -rf "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"' EXIT
fail() {
  echo "installer: FAIL: $*" >&2
  exit 1
}
"$run" "$setup" /S
drive=$WINEPREFIX/drive_c
installed=$drive/Program\ Files/Pickstep
files=(bin/pickstep.exe bin/talvdb.exe bin/vorrel.exe bin/pickstep.dll share/pickstep/Default.txt
  share/pickstep/Sample.cfg lib/pickstep.lib include/pickstep/version.h uninstall.exe)
for header in "$source"/library/include/pickstep/*.h; do
  files+=("include/pickstep/$(basename "$header")")
done
for f in "${files[@]}"; do
  [ -f "$installed/$f" ] || fail "$f did not land in $installed"
done
# Nothing beside them: what lands uninstalled stays behind.
landed=$(cd "$installed" && find . -type f | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "${files[@]}" | sort)
[ "$landed" = "$expected" ] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$landed") | grep '^[<>]' | tr '\n' ' ')"
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Pickstep
for entry in "Pickstep wizard.lnk" "Uninstall Pickstep.lnk"; do
  [ -f "$menu/$entry" ] || fail "no Start-menu entry $entry in $menu"
done
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pickstep'
"$run" reg query "$key" /v DisplayName 2>/dev/null | grep -q "TALV Pickstep" ||
  fail "no entry among the installed programs"
talvdb=$installed/bin/talvdb.exe
"$run" "$talvdb" set 'C:\installed.cfg' Colour blue
answer=$("$run" "$talvdb" query 'C:\installed.cfg' Colour | tr -d '\r')
[ "$answer" = blue ] || fail "talvdb query gave [$answer], not [blue]"
# The installed copy works in the user's own folder, seeded from share\.
seeded=$(find "$drive/users" -path '*AppData/Local/pickstep/Default.txt' | head -1)
[ -n "$seeded" ] || fail "the user's program folder was not seeded"
window_status=0
bash "$(dirname "$0")/installed_window.sh" "$menu/Pickstep wizard.lnk" "$(dirname "$setup")/bin" \
  "$(dirname "$setup")/installed-window" || window_status=$?
((window_status == 0 || window_status == 77)) || fail "the installed wizard failed its run"
"$run" "$installed/uninstall.exe" /S
# The uninstaller runs on from a copy of itself: wait for it to finish.
for _ in $(seq 60); do
  [ -e "$installed" ] || break
  sleep 0.5
done
[ ! -e "$installed" ] || fail "left behind: $(cd "$installed" && find . | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the Start-menu folder is left"
if "$run" reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi
echo "installer: installed, used and removed cleanly"
