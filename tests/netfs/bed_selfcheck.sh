#!/usr/bin/env bash
# The bed itself: it starts, a write on machine 1 is read on machine 2, a lock
# on one machine leaves the other free, and after stop nothing it made is
# left: no folder, key, account, process, mount, network or listening server.
# Exits 77 (skip) with the reason where it cannot run.
#
#   bed_selfcheck.sh [sshfs|smb]
#
# With smb it also makes a databank with talvdb (TALVDB, default
# build/bin/talvdb) where no file has a second name, and reads it on the
# other machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export NETBED_KIND=${1:-sshfs}
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (mount namespaces, sshd)"
[ -c /dev/fuse ] || skip "no /dev/fuse"
programs=(sshd sshfs ssh-keygen fusermount3)
[ "$NETBED_KIND" = smb ] && programs=(ssh-keygen fusermount3 smbd smbpasswd smbnetfs nsenter ip)
for program in "${programs[@]}"; do
  command -v "$program" >/dev/null || PATH=$PATH:/usr/sbin command -v "$program" >/dev/null ||
    skip "no $program: scripts/install-deps.sh --netfs installs it"
done

# A databank made on machine 1 over SMB, which gives no second names, is read
# whole on machine 2.
make_databank_without_second_names() {
  local talvdb=${TALVDB:-$here/../../build/bin/talvdb} db answer
  [ -x "$talvdb" ] || {
    echo "bed: no talvdb at $talvdb; the databank is not tried"
    return 0
  }
  talvdb=$(cd "$(dirname "$talvdb")" && pwd)/$(basename "$talvdb")
  mkdir -p "$NETBED/export/db" "$NETBED/export/root/c" "$NETBED"/machines/{1,2}/own/{prog,tmp}
  db="Z:${NETBED//\//\\}\\share\\db\\made.cfg"
  for n in 1 2; do
    local machine=(bash "$here/bed.sh" run "$n" env -u TALV "TALV_ROOT=$NETBED/share/root"
      "TALV_PROGRAM_DIR=$NETBED/local/prog" "TEMP=$NETBED/local/tmp" "TMP=$NETBED/local/tmp")
    [ "$n" = 1 ] && "${machine[@]}" "$talvdb" set "$db" Made "on machine 1" 2>/dev/null
    answer=$("${machine[@]}" "$talvdb" query "$db" Made 2>/dev/null)
    [ "$answer" = "on machine 1" ] || {
      echo "bed: FAILED: machine $n reads [$answer] from the databank made on machine 1" >&2
      exit 1
    }
  done
  echo "bed: a databank made on machine 1 without second names is read on machine 2"
}

scratch=$(mktemp -d /tmp/pickstep-bedcheck.XXXXXX)
export NETBED=$scratch/bed
trap 'bash "$here/bed.sh" stop >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT

bash "$here/bed.sh" start 2
port=$(grep -o '127.0.0.1:[0-9]*' "$NETBED/server/sshd_config" 2>/dev/null | cut -d: -f2 || true)
network=$(cat "$NETBED/server/network.pid" 2>/dev/null || true)
bash "$here/bed.sh" check
[ "$NETBED_KIND" = smb ] && make_databank_without_second_names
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
if [ -n "$network" ] && [ -e "/proc/$network" ]; then
  echo "left: the bed's network namespace (process $network)" >&2
  left=1
fi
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
if [ -n "$port" ] && [ -n "$(ss -Htln "sport = :$port")" ]; then
  echo "left: a server on port $port" >&2
  left=1
fi
[ "$left" -eq 0 ] && echo "bed: stopped, nothing left behind"
exit "$left"
