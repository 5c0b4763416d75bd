#!/usr/bin/env bash
# End-to-end test of Pickstep as installed: builds the Debian packages with
# CPack, checks them with lintian (packaging/check-lintian.sh) and installs
# them with apt; builds a program against the library's
# -dev package and runs it beside talvdb (consumer.sh); and has an ordinary
# user account run the wizard in Xvfb through the whole example script
# (tests/e2e/session.sh). Then it checks what landed where: the databank,
# the logs in the user's folder, the STATUS registry, nothing beside the
# programs; saves the screenshots of each page in the build tree and removes
# the packages and the account, also after a failure. A failure keeps the
# session's output, the wizard's output, the user's logs and the screenshots
# in BUILD_DIR/e2e/failure and names its reason last.
# Needs root (apt and useradd); skips with a message otherwise.
# Usage: tests/e2e/run.sh [BUILD_DIR]
set -euo pipefail
user=${PICKSTEP_E2E_USER:-pickstep-e2e}
if [[ $(id -u) -ne 0 ]]; then
  echo "e2e: SKIPPED: installing the package and creating the user '$user' need root" \
    "(scripts/test.sh runs it as root, as CI does)"
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-${BUILD_DIR:-$here/../../build}}" && pwd)

if [[ ! -x $build/tests/e2e/grab_window ]]; then
  echo "e2e: SKIPPED: $build was built without the window (PICKSTEP_BUILD_GUI=OFF)"
  exit 0
fi
say() { echo "e2e: $*"; }
# apt as an unattended machine runs it: another apt at work on the machine
# holds the package lock, which each call waits for (up to ten minutes).
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
failure_dir=$build/e2e/failure
# Keeps what shows a failure once the user's session has run.
keep_failure() {
  [[ -n ${work:-} && -d $work ]] || return 0
  mkdir -p "$failure_dir"
  cp -r "$work/screens" "$failure_dir/" 2>/dev/null || true
  cp "$work/pickstep.out" "$failure_dir/" 2>/dev/null || true
  cp "$user_dir"/*.log "$failure_dir/" 2>/dev/null || true
  echo "e2e: the session's output, screenshots and logs are in $failure_dir" >&2
}
fail() {
  keep_failure
  echo "e2e: FAIL: $*" >&2
  exit 1
}
created_user=
# The account goes at the end, whatever happened: one that this test made,
# or the test's own default account left by an earlier run. Processes left
# behind by a failed session are the account's own.
remove_account() {
  [[ -n $created_user || $user == pickstep-e2e ]] || return 0
  id -u "$user" >/dev/null 2>&1 || return 0
  local pids
  pids=$(pgrep -u "$user" || true)
  # shellcheck disable=SC2086 # one word per process
  [[ -z $pids ]] || kill $pids 2>/dev/null || true
  userdel --force --remove "$user" 2>/dev/null || echo "e2e: could not remove the user $user" >&2
}
installed=
# A run that failed after installing the package removes it as well.
cleanup() {
  [[ -z ${work:-} ]] || rm -rf "$work"
  [[ -z ${consumer_work:-} ]] || rm -rf "$consumer_work"
  remove_account
  if [[ -n $installed && $(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null || true) == *"ok installed"* ]]; then
    apt_get purge -y -qq "${packages[@]}" >>"$build/e2e-apt.log" 2>&1 ||
      echo "e2e: could not remove the packages" >&2
  fi
}
trap cleanup EXIT
rm -rf "$failure_dir"
started=$SECONDS

say "building the Debian packages"
packages=(pickstep libpickstep1 libpickstep-dev python3-pickstep)
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || {
  cat "$build/cpack.log" >&2
  fail "cpack -G DEB failed"
}
debs=()
for package in "${packages[@]}"; do
  file=$(ls "$build/${package}_"*.deb)
  debs+=("$file")
  say "$(basename "$file"): $(du -k "$file" | cut -f1) KiB, $(dpkg-deb -f "$file" Installed-Size) KiB installed"
  say "  depends on: $(dpkg-deb -f "$file" Depends)"
done
deb=${debs[0]}
say "checking them with lintian"
bash "$here/../../packaging/check-lintian.sh" "${debs[@]}" >"$build/lintian.log" 2>&1 || {
  cat "$build/lintian.log" >&2
  fail "lintian found errors or warnings in the packages"
}
tail -n 1 "$build/lintian.log"

say "installing them"
apt_get install -y -qq --reinstall "${debs[@]}" >"$build/e2e-apt.log" 2>&1 || {
  cat "$build/e2e-apt.log" >&2
  fail "apt-get install of the packages failed"
}
installed=yes
for f in /usr/bin/pickstep /usr/bin/talvdb /usr/bin/vorrel /usr/share/pickstep/Default.txt \
  /usr/share/pickstep/Sample.cfg /usr/share/applications/pickstep.desktop \
  /usr/share/icons/hicolor/48x48/apps/pickstep.png; do
  [[ -f $f ]] || fail "the package did not install $f"
done
# Manual pages from the package's contents: a minimal system may leave them out.
contents=$(dpkg-deb -c "$deb")
for page in pickstep talvdb vorrel; do
  grep -q "/usr/share/man/man1/$page.1.gz$" <<<"$contents" || fail "the package lacks $page.1.gz"
done
grep -q '^talvdb wizard' <<<"$(talvdb --help)" || fail "the installed talvdb does not list its commands"

# A program of the family built against libpickstep-dev, writing beside talvdb.
consumer_work=$(mktemp -d /tmp/pickstep-consumer-XXXXXX)
bash "$here/consumer.sh" /usr "$consumer_work" || fail "the library's consumer test failed"

if ! id -u "$user" >/dev/null 2>&1; then
  say "creating the user $user"
  useradd --create-home --shell /bin/bash "$user"
  created_user=yes
fi
home=$(getent passwd "$user" | cut -d: -f6)
user_dir=$home/.local/share/pickstep
# A first use: no folder of the program's and no drives yet.
rm -rf "$user_dir" "$home/.talv"

# The user's side runs from a folder of its own: the clone may lie where
# only root may read.
work=$(mktemp -d /tmp/pickstep-e2e-XXXXXX)
cp "$here/session.sh" "$build/tests/e2e/grab_window" "$work/"
chown -R "$user:" "$work"
# An X server run by a user puts its socket here but cannot make the folder.
mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
say "running the wizard as $user in Xvfb"
session_started=$SECONDS
mkdir -p "$build/e2e"
set +e
timeout 300 runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 bash "$work/session.sh" "$work" 2>&1 |
  tee "$build/e2e/session.log"
session_status=${PIPESTATUS[0]}
set -e
if ((session_status != 0)); then
  mkdir -p "$failure_dir" && cp "$build/e2e/session.log" "$failure_dir/"
  reason=$(grep 'e2e: FAIL: ' "$build/e2e/session.log" | tail -n 1)
  ((session_status != 124)) || reason="e2e: FAIL: the session ran out of its 300s"
  fail "the user's session failed (status $session_status): ${reason#e2e: FAIL: }"
fi
session_seconds=$((SECONDS - session_started))

say "checking the user's files"
# The installed talvdb, as the user, reads the user's Sample.cfg.
as_user() { runuser -u "$user" -- env -i HOME="$home" talvdb "$@"; }
for pair in "Language=FI" "Autosave minutes=15" "Logging=All" "Update check=Never"; do
  [[ $(as_user query Sample.cfg "${pair%=*}") == "${pair#*=}" ]] ||
    fail "Sample.cfg lacks $pair: $(tr '\r\n' '  ' <"$user_dir/Sample.cfg")"
done
for f in Database_IO.log BXQ_use.log STATUS.log Database_IO.log.x Default.txt; do
  [[ -s $user_dir/$f ]] || fail "no $f in $user_dir"
done
[[ $(stat -c %U "$user_dir/Database_IO.log") == "$user" ]] || fail "the logs are not the user's"
[[ -z $(find /usr/bin -maxdepth 1 \( -name '*.log' -o -name 'Sample.cfg' \)) ]] ||
  fail "files landed beside the programs"
fileloc=$home/.talv/c/FileLoc
grep -q '^STATUS=' "$fileloc" || fail "C:\\FileLoc names no STATUS databank"
status_path=$(as_user query 'C:\FileLoc' STATUS)
registry() { as_user query "$status_path" "Pickstep $1"; }
[[ $(registry running) == No ]] || fail "the registry does not show Pickstep running=No"
[[ $(registry path) == 'Z:\usr\bin\pickstep.EXE' ]] || fail "registered path: $(registry path)"
[[ $(registry "last login date") =~ ^[0-9]{2}-[0-9]{2}-[0-9]{4}$ ]] || fail "no login date"
[[ $(registry "last login time") =~ ^[0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "no login time"
[[ $(registry ID) == "TALV Pickstep v100" ]] || fail "ID: $(registry ID)"
[[ $(registry Author) == Quellbrook ]] || fail "Author: $(registry Author)"
grep -qF 'Registered application [Pickstep] at [Z:\usr\bin\pickstep.EXE]' "$user_dir/STATUS.log" ||
  fail "STATUS.log does not record the registration"

mkdir -p "$build/e2e/screens"
cp "$work"/screens/*.png "$build/e2e/screens/"
say "screenshots: $(cd "$build/e2e/screens" && ls | tr '\n' ' ')in $build/e2e/screens"

say "removing the packages"
apt_get purge -y -qq "${packages[@]}" >>"$build/e2e-apt.log" 2>&1 ||
  fail "apt-get purge failed"
[[ ! -e /usr/bin/pickstep && ! -e /usr/share/pickstep && ! -e /usr/include/pickstep ]] ||
  fail "the packages left files behind"
compgen -G '/usr/lib/*/libpickstep.so*' >/dev/null && fail "the packages left the library behind"
say "the session took ${session_seconds}s, all of it $((SECONDS - started))s"
echo "e2e: 1 passed, 0 failed"
