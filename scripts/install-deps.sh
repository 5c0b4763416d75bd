#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Pickstep,
# the Windows build and its tests under Wine included.
# With --netfs, instead, what the network file system bed (tests/netfs/) needs:
# kept apart because installing openssh-server and samba starts a system sshd
# and smbd where the machine's init starts services, which building and
# testing do not need (the bed runs servers of its own: sshd on a port of its
# own, smbd in a network namespace of its own).
# With --windows, only what the Windows build and its tests under Wine need
# (scripts/build-windows.sh, scripts/test-windows.sh): MinGW-w64 with POSIX
# threads (the win32 model has no std::thread or std::mutex), Wine and NSIS,
# and for pickstep.exe's window test Xvfb and xdotool.
set -euo pipefail
packages=(
  build-essential cmake ccache clang-format clang-tidy
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libncurses-dev libxcb1-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libinih-dev libsimpleini-dev
  xvfb xauth xdotool tmux
  fuse3 libfuse3-dev
  desktop-file-utils appstream lintian groff-base pkg-config python3
  python3-pytest abigail-tools
  e2fsprogs
)
netfs_packages=(openssh-server openssh-client sshfs fuse3 samba smbnetfs iproute2)
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 nsis cmake ccache googletest
  nlohmann-json3-dev xvfb xauth xdotool)
packages+=("${windows_packages[@]}")
for arg in "$@"; do
  case $arg in
    --netfs) packages=("${netfs_packages[@]}") ;;
    --windows) packages=("${windows_packages[@]}") ;;
    *)
      echo "usage: install-deps.sh [--netfs | --windows]" >&2
      exit 2
      ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  # Compared as a whole: grep -q in a pipe may stop dpkg-query with SIGPIPE,
  # which pipefail would take for a missing package.
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  # An unattended machine may be running apt already: wait for its locks
  # (up to ten minutes) instead of failing.
  apt_get=(apt-get -o DPkg::Lock::Timeout=600)
  $SUDO "${apt_get[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
