# shellcheck shell=bash
# Sourced by the window's tests: an X server of the test's own (Xvfb, on a
# free display that it chooses) and a Wine prefix whose X11 driver draws the
# windows' frames itself (Decorated and Managed = N), as there is no window
# manager in Xvfb to draw a title bar. Needs $scratch; sets $display and
# $xvfb, exports DISPLAY. need TOOL skips the test (exit 77) without TOOL;
# end_session, the tests' exit trap, stops the wizard ($pid), Wine and the X
# server and removes $scratch.
need() {
  command -v "$1" >/dev/null || {
    echo "$1 is not installed: skipped"
    exit 77
  }
}

wine_loader() {
  if [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64; else echo wine64; fi
}

# start_x: Xvfb on a display it picks and names through a descriptor.
start_x() {
  need Xvfb
  : >"$scratch/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" \
    2>"$scratch/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || {
    echo "Xvfb did not start: $(cat "$scratch/xvfb.log")" >&2
    exit 1
  }
  display=:$(head -n 1 "$scratch/display")
  export DISPLAY=$display
}

# wine_x11_frames: the prefix ($WINEPREFIX, made when missing) draws frames.
wine_x11_frames() {
  local loader key='HKCU\Software\Wine\X11 Driver'
  loader=$(wine_loader)
  [ -f "$WINEPREFIX/system.reg" ] || "$loader" wineboot --init >/dev/null 2>&1 || true
  "$loader" reg add "$key" /v Decorated /d N /f >/dev/null 2>&1
  "$loader" reg add "$key" /v Managed /d N /f >/dev/null 2>&1
}

end_session() {
  if [[ -n ${pid:-} ]]; then kill "$pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  if [[ -n ${xvfb:-} ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
