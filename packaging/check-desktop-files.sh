#!/usr/bin/env bash
# Checks what the desktop learns of the wizard: the desktop entry under
# desktop-file-validate, or the AppStream file under appstreamcli (offline:
# its screenshot and homepage are not fetched), which must also name the
# desktop entry it belongs to and carry the build's version as its newest
# release. Exits 77, which ctest counts as skipped, when the validator is not
# installed. Usage: check-desktop-files.sh desktop-entry|metainfo PACKAGING_DIR METAINFO VERSION
set -euo pipefail
check=$1
dir=$2
metainfo=$dir/$3
version=$4
skip() {
  echo "SKIPPED: $1 is not installed (Debian package $2; scripts/install-deps.sh installs it)"
  exit 77
}

case $check in
  desktop-entry)
    command -v desktop-file-validate >/dev/null || skip desktop-file-validate desktop-file-utils
    out=$(desktop-file-validate "$dir/pickstep.desktop" 2>&1) || {
      echo "FAIL: pickstep.desktop does not validate: $out" >&2
      exit 1
    }
    # desktop-file-validate exits 0 on hints; a warning fails as well.
    [[ -z $out ]] || {
      echo "FAIL: pickstep.desktop: $out" >&2
      exit 1
    }
    echo "pickstep.desktop validates"
    ;;
  metainfo)
    command -v appstreamcli >/dev/null || skip appstreamcli appstream
    appstreamcli validate --no-net --no-color "$metainfo" || {
      echo "FAIL: $(basename "$metainfo") does not validate" >&2
      exit 1
    }
    grep -qF '<launchable type="desktop-id">pickstep.desktop</launchable>' "$metainfo" ||
      { echo "FAIL: $(basename "$metainfo") does not launch pickstep.desktop" >&2 && exit 1; }
    newest=$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
    [[ $newest == "$version" ]] ||
      { echo "FAIL: the newest release in $(basename "$metainfo") is $newest, the build is $version" >&2 && exit 1; }
    id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
    [[ $(basename "$metainfo") == "$id.metainfo.xml" ]] ||
      { echo "FAIL: $(basename "$metainfo") is not named after its id $id" >&2 && exit 1; }
    ;;
  *)
    echo "usage: $0 desktop-entry|metainfo PACKAGING_DIR METAINFO VERSION" >&2
    exit 2
    ;;
esac
