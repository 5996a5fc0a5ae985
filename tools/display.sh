# Sourced: ensure_display starts a virtual display (Xvfb) when none is there and exports DISPLAY.
# -noreset: an X server resets when its last client leaves, and drops a client that connects
# while it does; Wine's desktop process connecting just as a short-lived checker left then
# finds no display and the program starts without a graphics driver.
# -displayfd: Xvfb takes the first free display number itself and tells which. Picking one by
# looking for its lock file first let two runs started together (a second clone's tests, the
# run command) pick the same number: the second Xvfb failed, its run used the first one's
# display, and lost it when the first run ended.
ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then return 0; fi
  local told n
  told=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$told" >/dev/null 2>&1 &
  SETUP_XVFB_PID=$!
  for _ in $(seq 1 200); do
    n=$(tr -dc 0-9 < "$told")
    if [ -n "$n" ] && [ "$(wc -l < "$told")" -ge 1 ]; then  # the number, whole, once it listens
      rm -f "$told"
      export DISPLAY=":$n"
      trap 'kill $SETUP_XVFB_PID 2>/dev/null || true' EXIT
      return 0
    fi
    kill -0 "$SETUP_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$told"
  kill "$SETUP_XVFB_PID" 2>/dev/null || true
  echo "could not start a virtual display" >&2
  return 1
}
