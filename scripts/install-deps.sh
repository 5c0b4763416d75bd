#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Pickstep.
set -euo pipefail
packages=(
  build-essential cmake ccache clang-format clang-tidy
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libncurses-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libinih-dev libsimpleini-dev
  xvfb xauth xdotool tmux
  fuse3 libfuse3-dev
  desktop-file-utils groff-base pkg-config python3
)
missing=()
for p in "${packages[@]}"; do
  # Compared as a whole: grep -q in a pipe may stop dpkg-query with SIGPIPE,
  # which pipefail would take for a missing package.
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
