#!/usr/bin/env bash
# Runs Debian's package checker on the packages that `cpack -G DEB` made and
# fails on any error (E:) or warning (W:) it reports; what a package's own
# lintian overrides explain does not count. Lesser notes (I:, P:) are shown
# and pass. Skips, saying why, where lintian is not installed.
# Usage: check-lintian.sh PACKAGE.deb...
set -euo pipefail
if ! command -v lintian >/dev/null; then
  echo "lintian: SKIPPED: lintian is not installed (scripts/install-deps.sh installs it)"
  exit 0
fi
set +e
# lintian says that it runs as root; that is no finding of the packages.
lintian --info --fail-on error,warning "$@" 2>&1 |
  grep -v '^running with root privileges is not recommended!$'
status=${PIPESTATUS[0]}
set -e
case $status in
  0) echo "lintian: no errors or warnings in $# packages" ;;
  2) echo "lintian: FAIL: errors or warnings above" >&2 ;;
  *) echo "lintian: FAIL: lintian itself failed (status $status)" >&2 ;;
esac
exit "$status"
