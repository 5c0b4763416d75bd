#!/usr/bin/env bash
# The bed itself: it starts, a write on machine 1 is read on machine 2, a lock
# on one machine leaves the other free, and after stop nothing it made is
# left: no folder, key, process, mount or listening server. Exits 77 (skip)
# with the reason where it cannot run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (mount namespaces, sshd)"
[ -c /dev/fuse ] || skip "no /dev/fuse"
for program in sshd sshfs ssh-keygen fusermount3; do
  command -v "$program" >/dev/null || PATH=$PATH:/usr/sbin command -v "$program" >/dev/null ||
    skip "no $program: scripts/install-deps.sh --netfs installs it"
done

scratch=$(mktemp -d /tmp/pickstep-bedcheck.XXXXXX)
export NETBED=$scratch/bed
trap 'bash "$here/bed.sh" stop >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT

bash "$here/bed.sh" start 2
port=$(grep -o '127.0.0.1:[0-9]*' "$NETBED/server/sshd_config" | cut -d: -f2)
bash "$here/bed.sh" check
[ "$(bash "$here/bed.sh" run 2 hostname)" = machine2 ] || {
  echo "machine 2 does not have its own host name" >&2
  exit 1
}
server=$(cat "$NETBED/server/server.pid")
sessions=$(for pid in $(pgrep -P "$server"); do
  echo "$pid"
  pgrep -P "$pid" || true
done)
bash "$here/bed.sh" stop

left=0
[ ! -e "$NETBED" ] || { echo "left: $NETBED" >&2; left=1; }
if grep -ls "$NETBED" /proc/[0-9]*/mountinfo >/dev/null 2>&1; then
  echo "left: a mount under $NETBED in some namespace" >&2
  left=1
fi
if pgrep -f -- "$NETBED" >/dev/null; then
  echo "left: a process of the bed" >&2
  left=1
fi
for pid in $server $sessions; do
  if [ -e "/proc/$pid" ]; then
    echo "left: server process $pid" >&2
    left=1
  fi
done
if [ -n "$(ss -Htln "sport = :$port")" ]; then
  echo "left: a server on port $port" >&2
  left=1
fi
[ "$left" -eq 0 ] && echo "bed: stopped, nothing left behind"
exit "$left"
