#!/usr/bin/env bash
# Installs the build into a scratch prefix with `cmake --install` and checks
# what lands where; then runs the installed talvdb as a user would, with no
# TALV_PROGRAM_DIR, so that its files land in the per-user folder seeded from
# the package's share folder, and the registry records the installed
# executable. Usage: check-install.sh BUILD_DIR GUI(ON|OFF) LIBDIR VERSION
# (LIBDIR: the library's folder under the prefix, lib/x86_64-linux-gnu on Debian)
set -euo pipefail
build=$1
gui=$2
libdir=${3:-lib}
version=$4
scratch=$(mktemp -d /tmp/pickstep-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
usr=$scratch/usr
expected=(bin/talvdb bin/vorrel share/pickstep/Default.txt share/pickstep/Sample.cfg
  share/man/man1/pickstep.1.gz share/man/man1/talvdb.1.gz share/man/man1/vorrel.1.gz
  "$libdir/libpickstep.so.$version" include/pickstep/pickstep.h include/pickstep/capi.h
  include/pickstep/version.h "$libdir/cmake/Pickstep/PickstepConfig.cmake" "$libdir/pkgconfig/pickstep.pc"
  share/lintian/overrides/libpickstep1)
for package in pickstep libpickstep1 libpickstep-dev; do
  expected+=("share/doc/$package/copyright" "share/doc/$package/changelog.gz")
done
if [[ $gui == ON ]]; then
  expected+=(bin/pickstep share/applications/pickstep.desktop
    share/metainfo/invalid.pickstep.pickstep.metainfo.xml)
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/pickstep.png")
  done
fi
for f in "${expected[@]}"; do [[ -f $usr/$f ]] || fail "not installed: $f"; done
[[ $(readlink "$usr/$libdir/libpickstep.so.1") == libpickstep.so.$version &&
  $(readlink "$usr/$libdir/libpickstep.so") == libpickstep.so.1 ]] || fail "the library's links are wrong"
[[ $(objdump -p "$usr/$libdir/libpickstep.so.$version" | awk '$1 == "SONAME" {print $2}') == libpickstep.so.1 ]] ||
  fail "the library's SONAME is not libpickstep.so.1"
# The library exports its public API and nothing else, all of it under the
# version node PICKSTEP_1.
exports=$(objdump -T "$usr/$libdir/libpickstep.so.$version" | awk '$4 != "*UND*" && NF >= 7 {print $6, $7}')
others=$(grep -v '^PICKSTEP_1 PICKSTEP_1$' <<<"$exports" | grep -vE '^PICKSTEP_1 (_ZN8pickstep|_ZT[ISV]N8pickstep|pickstep_)' || true)
[[ -z $others ]] || fail "the library exports more than its API: $(c++filt <<<"$others" | head -5)"
grep -q 'PICKSTEP_1 _ZN8pickstep5Query' <<<"$exports" || fail "the library does not export pickstep::Query"
# Only the programs go to bin: no test or build tool.
extra=$(cd "$usr/bin" && ls | grep -vxE 'pickstep|talvdb|vorrel' || true)
[[ -z $extra ]] || fail "unexpected programs installed: $extra"
[[ ! -s $usr/share/pickstep/Sample.cfg ]] || fail "the seed Sample.cfg is not empty"
cmp -s "$usr/share/pickstep/Default.txt" "$(dirname "$0")/../app/Default.txt" ||
  fail "the installed Default.txt differs from the example"
if [[ $gui == ON ]]; then
  for size in 16 256; do
    # A PNG's header gives its width as four bytes from offset 16.
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/pickstep.png
    width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
    [[ $(head -c 4 "$icon" | tail -c 3) == PNG && $width == "$size" ]] || fail "$icon is no $size-pixel PNG"
  done
fi

# The installed talvdb, as a user: a clean environment with a scratch home.
home=$scratch/home
mkdir -p "$home"
# The scratch prefix is no place the loader looks for libpickstep.
as_user() { env -i HOME="$home" PATH=/usr/bin:/bin LD_LIBRARY_PATH="$usr/$libdir" "$usr/bin/talvdb" "$@"; }
user_dir=$home/.local/share/pickstep
as_user --log set Sample.cfg Language NL >/dev/null
[[ -f $user_dir/Default.txt ]] || fail "the user's folder was not seeded with Default.txt"
grep -q '^Language=NL' "$user_dir/Sample.cfg" || fail "Sample.cfg in the user's folder was not written"
[[ -s $user_dir/Database_IO.log ]] || fail "no Database_IO.log in the user's folder"
[[ ! -e $usr/bin/Database_IO.log ]] || fail "a log landed beside the programs"
# The headless wizard on the seeded example: step 2 takes C, the rest stay or default.
as_user wizard Default.txt 2=C >/dev/null
[[ $(as_user query Sample.cfg "Autosave minutes") == 15 ]] || fail "the headless wizard did not write step 2"
[[ $(as_user query Sample.cfg Language) == NL ]] || fail "the wizard changed a present value"
# The registry records the installed executable, from which it can be started again.
as_user register Pickstep >/dev/null
want="Z:$(tr / '\\' <<<"$usr/bin/talvdb").EXE"
[[ $(as_user run-path Pickstep) == "$want" ]] || fail "registered path $(as_user run-path Pickstep), not $want"
# XDG_DATA_HOME moves the user's folder.
env -i HOME="$home" XDG_DATA_HOME="$scratch/data" LD_LIBRARY_PATH="$usr/$libdir" "$usr/bin/talvdb" --log query Sample.cfg Language >/dev/null
[[ -f $scratch/data/pickstep/Default.txt ]] || fail "XDG_DATA_HOME was not followed"

echo "installed ${#expected[@]} files into a scratch prefix and ran talvdb from there: $failures failures"
((failures == 0))
