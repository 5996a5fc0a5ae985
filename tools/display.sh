# Sourced: ensure_display starts a virtual display (Xvfb) when none is there and exports DISPLAY.
# -noreset: an X server resets when its last client leaves, and drops a client that connects
# while it does; Wine's desktop process connecting just as a short-lived checker left then
# finds no display and the program starts without a graphics driver.
ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    SETUP_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do
      xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && { trap 'kill $SETUP_XVFB_PID 2>/dev/null || true' EXIT; return 0; }
      sleep 0.1
    done
    kill "$SETUP_XVFB_PID" 2>/dev/null || true
  done
  echo "could not start a virtual display" >&2
  return 1
}
