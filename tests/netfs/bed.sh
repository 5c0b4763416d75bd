#!/usr/bin/env bash
# A bed of several "machines" that share one folder over sshfs or SMB, to try
# the store where its files live on a network file system.
#
# sshfs (NETBED_KIND=sshfs, the default): the export is served by an sshd of
# the bed's own on 127.0.0.1 (its own port, host key, client key and
# configuration, all in the bed's folder).
# SMB (NETBED_KIND=smb): the export is a share of an smbd of the bed's own,
# with its configuration, state and its one account (root, with a password
# made at start) in the bed's folder, and each machine mounts it with the
# FUSE client smbnetfs (the kernel's SMB client is not needed). smbnetfs
# reaches no port but 445, so the server and the machines share a network
# namespace of the bed's own, in which 127.0.0.1:445 is the bed's.
#
# Each machine is a process with private mount, host-name and process-number
# namespaces that mounts the export at the same path, so each has its own
# mount, attribute cache and locks, its own host name ("machine1"...) and its
# own process numbers. Each machine also sees a private folder of its own at
# one common path, as real machines each have their own /tmp.
#
#   bed.sh start [MACHINES]   start the server and MACHINES machines (4)
#   bed.sh run N CMD [ARG...] run a command on machine N (1 = the first)
#   bed.sh check              the machines really are apart: a lock taken on
#                             one mount leaves the other free, a write on
#                             machine 1 is read on machine 2
#   bed.sh stop               remove every mount, process, key and file made
#
# NETBED (default /tmp/pickstep-netbed) is the bed's folder; inside a
# machine, NETBED_SHARE is the shared folder, NETBED_LOCAL the machine's own
# one and NETBED_MACHINE its number. NETBED_SSHFS_OPTIONS adds sshfs options
# (say "-o cache=no"). Needs root and /dev/fuse; installs its packages with
# scripts/install-deps.sh --netfs. The kind a bed was started with is kept in
# its folder, so the later commands need not be told it again.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bed=${NETBED:-/tmp/pickstep-netbed}
server=$bed/server
share=$bed/share
local_mount=$bed/local
kind=${NETBED_KIND:-$(cat "$bed/kind" 2>/dev/null || echo sshfs)}

die() {
  echo "bed: $*" >&2
  exit 1
}

# The outer process number of a machine's first process (its init).
machine_pid() {
  local file=$bed/machines/$1/pid
  [ -s "$file" ] || die "no machine $1 (is the bed started?)"
  cat "$file"
}

in_machine() {
  local n=$1
  shift
  nsenter -t "$(machine_pid "$n")" -m -u -p -n -- env NETBED_MACHINE="$n" NETBED_SHARE="$share" \
    NETBED_LOCAL="$local_mount" "$@"
}

free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 50); do
    if [ -z "$(ss -Htln "sport = :$port")" ]; then
      echo "$port"
      return
    fi
  done
  die "no free port on 127.0.0.1"
}

make_keys() {
  mkdir -p "$server" "$bed/export" "$share" "$local_mount" "$bed/machines"
  chmod 700 "$server"
  ssh-keygen -q -t ed25519 -N '' -C pickstep-netbed-host -f "$server/host_key"
  ssh-keygen -q -t ed25519 -N '' -C pickstep-netbed-client -f "$server/client_key"
  cp "$server/client_key.pub" "$server/authorized_keys"
}

write_configs() {
  local port=$1
  cat >"$server/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $server/host_key
AuthorizedKeysFile $server/authorized_keys
PidFile $server/sshd.pid
AllowUsers root
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
UseDNS no
PrintMotd no
PrintLastLog no
X11Forwarding no
AllowTcpForwarding no
Subsystem sftp internal-sftp
ForceCommand internal-sftp
LogLevel ERROR
EOF
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$server/host_key.pub")" >"$server/known_hosts"
  # Given with -F, so root's own ~/.ssh is neither read nor written.
  cat >"$server/ssh_config" <<EOF
Host *
  Port $port
  User root
  IdentityFile $server/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $server/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ServerAliveInterval 15
EOF
}

# The bed's own network namespace (SMB only), held by a process that waits.
start_network() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --net -- bash -c 'ip link set lo up; trap "exit 0" TERM
    while :; do sleep 3600 & wait $!; done' _ "$bed" </dev/null >/dev/null 2>&1 &
  echo $! >"$server/network.pid"
  disown
  for _ in $(seq 50); do
    in_network ip -o link show lo 2>/dev/null | grep -q LOWER_UP && return
    sleep 0.1
  done
  die "no network namespace for the bed"
}

# Runs a command in the bed's network namespace (SMB), or as it is (sshfs);
# nsenter becomes the command, so a process started so in the background
# has the number $! names.
in_network() {
  if [ "$kind" = smb ]; then
    exec_in_network=(nsenter --net="/proc/$(cat "$server/network.pid")/ns/net" --)
  else
    exec_in_network=()
  fi
  "${exec_in_network[@]}" "$@"
}

write_smb_config() {
  local data=$server/smb
  mkdir -p "$data"/{private,lock,state,cache,pid,ncalrpc}
  cat >"$server/smb.conf" <<EOF
[global]
  server role = standalone server
  interfaces = lo
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  private dir = $data/private
  lock directory = $data/lock
  state directory = $data/state
  cache directory = $data/cache
  pid directory = $data/pid
  ncalrpc dir = $data/ncalrpc
  passdb backend = tdbsam:$data/private/passdb.tdb
  log file = $server/smbd.log
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  map to guest = never
  # smbnetfs (libsmbclient) answers no oplock break while a request of its
  # own waits: a second open of a file would hang until the server gives up.
  oplocks = no
  level2 oplocks = no
  kernel oplocks = no
  smb2 leases = no
[share]
  path = $bed/export
  read only = no
  valid users = root
EOF
}

# smbd with one account, root, known only to the bed's own account database.
start_smb_server() {
  local password
  write_smb_config
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  (umask 077 && echo "$password" >"$server/smb_password")
  printf '%s\n%s\n' "$password" "$password" |
    smbpasswd -c "$server/smb.conf" -s -a root >/dev/null
  in_network true
  "${exec_in_network[@]}" /usr/sbin/smbd --foreground --no-process-group -s "$server/smb.conf" \
    </dev/null >"$server/smbd.out" 2>&1 &
  echo $! >"$server/server.pid"
  disown
  for _ in $(seq 100); do
    [ -n "$(in_network ss -Htln "sport = :445")" ] && return
    kill -0 "$(cat "$server/server.pid")" 2>/dev/null || break
    sleep 0.1
  done
  cat "$server/smbd.out" "$server/smbd.log" >&2 2>/dev/null || true
  die "smbd did not start on 127.0.0.1:445 in the bed's network"
}

# sshd wants its privilege separation folder /run/sshd; it gets one in a
# mount namespace of its own, so the machine's /run stays as it was.
start_server() {
  local port
  port=$(free_port)
  write_configs "$port"
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --mount --propagation private -- bash -c \
    'mount -t tmpfs -o mode=755 pickstep-netbed-run /run && mkdir -m 755 /run/sshd &&
     exec /usr/sbin/sshd -D -e -f "$1"' _ "$server/sshd_config" 2>"$server/sshd.log" &
  echo $! >"$server/server.pid"
  disown
  for _ in $(seq 50); do
    [ -n "$(ss -Htln "sport = :$port")" ] && return
    kill -0 "$(cat "$server/server.pid")" 2>/dev/null || break
    sleep 0.1
  done
  cat "$server/sshd.log" >&2
  die "sshd did not start on 127.0.0.1:$port"
}

# A machine: a first process that only waits (and reaps) in new namespaces;
# its mounts live as long as it does.
start_machine() {
  local n=$1 dir=$bed/machines/$1 holder init=""
  mkdir -p "$dir/own"
  in_network true
  # shellcheck disable=SC2016 # expanded by the inner shell
  "${exec_in_network[@]}" unshare --mount --uts --pid --fork --mount-proc --propagation private -- \
    bash -c 'hostname "machine$1"; trap "exit 0" TERM; while :; do sleep 3600 & wait $!; done' \
    _ "$n" "$bed" </dev/null >/dev/null 2>&1 &
  holder=$!
  disown
  echo "$holder" >"$dir/holder"
  for _ in $(seq 50); do
    init=$(cut -d' ' -f1 "/proc/$holder/task/$holder/children" 2>/dev/null || true)
    [ -n "$init" ] && break
    sleep 0.1
  done
  [ -n "$init" ] || die "machine $n did not start"
  echo "$init" >"$dir/pid"
  in_machine "$n" mount --bind "$dir/own" "$local_mount"
  if [ "$kind" = smb ]; then mount_smb "$n"; else mount_sshfs "$n"; fi
  in_machine "$n" findmnt -n -o FSTYPE "$share" | grep -qx "fuse.$(fuse_type)" ||
    die "machine $n: $share is not an $kind mount"
}

# The FUSE file system's type name, as the mount table shows it.
fuse_type() {
  if [ "$kind" = smb ]; then echo smbnetfs; else echo sshfs; fi
}

mount_sshfs() {
  # shellcheck disable=SC2086
  in_machine "$1" sshfs -F "$server/ssh_config" "127.0.0.1:$bed/export" "$share" \
    -o idmap=none ${NETBED_SSHFS_OPTIONS:-} ||
    die "machine $1: sshfs mount failed"
}

# smbnetfs shows every server and share under its mount; the share's folder
# is then bound to the common path. Its settings and the password lie in the
# machine's folder (its HOME), never in root's own home.
mount_smb() {
  local n=$1 dir=$bed/machines/$1 top=$bed/machines/$1/smbnetfs
  mkdir -p "$dir/smbhome/.smb" "$top"
  printf '[global]\n  client min protocol = NT1\n  disable netbios = yes\n' \
    >"$dir/smbhome/.smb/smb.conf"
  (umask 077 && printf 'auth "root" "%s"\nsmb_query_browsers "false"\n' \
    "$(cat "$server/smb_password")" >"$dir/smbhome/.smb/smbnetfs.conf")
  in_machine "$n" env HOME="$dir/smbhome" smbnetfs "$top" \
    -o "config=$dir/smbhome/.smb/smbnetfs.conf,log_file=$dir/smbnetfs.log" ||
    die "machine $n: smbnetfs mount failed"
  for _ in $(seq 50); do
    in_machine "$n" test -d "$top/127.0.0.1/share" && break
    sleep 0.2
  done
  in_machine "$n" mount --bind "$top/127.0.0.1/share" "$share" ||
    die "machine $n: the share is not reached through smbnetfs (see $dir/smbnetfs.log)"
}

start() {
  local machines=${1:-4}
  [ "$(id -u)" -eq 0 ] || die "needs root (mount namespaces, sshd)"
  [ -c /dev/fuse ] || die "needs /dev/fuse"
  [ -e "$bed" ] && die "$bed exists: 'bed.sh stop' first"
  bash "$repo/scripts/install-deps.sh" --netfs
  trap 'echo "bed: start failed; cleaning up" >&2; stop' EXIT
  trap 'exit 1' INT TERM
  make_keys
  echo "$kind" >"$bed/kind"
  if [ "$kind" = smb ]; then
    start_network
    start_smb_server
  else
    start_server
  fi
  for n in $(seq "$machines"); do start_machine "$n"; done
  echo "$machines" >"$bed/machine_count"
  trap - EXIT INT TERM
  if [ "$kind" = smb ]; then
    echo "bed: $machines machines share $share over SMB (export $bed/export, smbd on" \
      "127.0.0.1:445 in the bed's network, smbnetfs)"
  else
    echo "bed: $machines machines share $share over sshfs (export $bed/export, sshd on" \
      "$(grep -o '127.0.0.1:[0-9]*' "$server/sshd_config"))"
  fi
}

# Ends a process of this bed (its command line names the bed's folder, so a
# number left from an earlier boot ends nobody else) and waits until it is gone.
end_process() {
  local pid=$1
  tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qF -- "$bed" || return 0
  kill -KILL "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}

descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# Every machine's processes end with its first process, and its mounts with
# its namespace; the server goes last. Safe to run on a half-made bed.
stop() {
  local dir pid session
  for dir in "$bed"/machines/*/; do
    [ -d "$dir" ] || continue
    if [ -s "$dir/pid" ]; then
      pid=$(cat "$dir/pid")
      nsenter -t "$pid" -m -- umount -l "$share" 2>/dev/null || true
      end_process "$pid"
    fi
    [ -s "$dir/holder" ] && end_process "$(cat "$dir/holder")"
  done
  # The server's sessions end with their sshfs; any left go with the server.
  if [ -s "$server/server.pid" ]; then
    pid=$(cat "$server/server.pid")
    for session in $(descendants "$pid"); do kill -KILL "$session" 2>/dev/null || true; done
    end_process "$pid"
  fi
  [ -s "$server/network.pid" ] && end_process "$(cat "$server/network.pid")"
  # Nothing may be mounted on the bed's folders here; a leftover would make
  # rm reach into the export through it.
  if grep -q " $bed/" /proc/self/mountinfo 2>/dev/null; then
    die "still mounted under $bed; left in place"
  fi
  rm -rf "$bed"
}

# Two machines are apart when a lock on one's mount does not exclude the
# other, while it does exclude a second taker on the same machine.
check() {
  local probe=$share/.bed-lock-probe failures=0
  in_machine 1 sh -c "echo written-on-1 >'$share/.bed-probe'"
  if [ "$(in_machine 2 cat "$share/.bed-probe")" = written-on-1 ]; then
    echo "bed: a write on machine 1 is read on machine 2"
  else
    echo "bed: FAILED: machine 2 does not read machine 1's write" >&2
    failures=1
  fi
  in_machine 1 touch "$probe"
  in_machine 1 flock "$probe" sleep 3 &
  local holder=$!
  sleep 1
  if in_machine 1 flock -n "$probe" true; then
    echo "bed: FAILED: a second lock on machine 1 was not excluded" >&2
    failures=1
  fi
  if in_machine 2 flock -n "$probe" true; then
    echo "bed: machine 1's lock leaves machine 2 free: the machines are apart"
  else
    echo "bed: FAILED: machine 1's lock excludes machine 2: one lock for both" >&2
    failures=1
  fi
  wait "$holder" || true
  in_machine 1 rm -f "$probe" "$share/.bed-probe"
  return "$failures"
}

case ${1:-} in
  start) start "${2:-4}" ;;
  run)
    [ $# -ge 3 ] || die "usage: bed.sh run N CMD [ARG...]"
    shift
    in_machine "$@"
    ;;
  check) check ;;
  stop) stop ;;
  *) die "usage: bed.sh start [MACHINES] | run N CMD [ARG...] | check | stop" ;;
esac
