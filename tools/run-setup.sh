#!/usr/bin/env bash
# Builds setup.exe and starts it under Wine, on your display.
#
# It starts the product, the 32-bit build (build/win32/setup.exe), wherever this machine runs
# 32-bit x86 programs, natively or through qemu's emulator (tools/install-deps.sh finds out and
# sets up what it can); elsewhere the 64-bit build of the same sources (build/win64/setup.exe).
# It says which. SETUP_RUN_PRESET=win64 asks for the 64-bit build.
#
# Without a display (no DISPLAY, or one that does not answer) it starts a virtual one, shows the
# window there, saves a screenshot as setup-screenshot.png in the build tree, and closes it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/install-deps.sh
deps=$root/.deps
. tools/x86-32.sh
x86=$(x86_mode)

preset=${SETUP_RUN_PRESET:-}
if [ -z "$preset" ]; then
  case $x86 in
    native) preset=win32; echo "starting the 32-bit product" ;;
    emulated) preset=win32; echo "starting the 32-bit product (32-bit x86 emulated by qemu-user)" ;;
    *) preset=win64; echo "starting the 64-bit build: this machine cannot run the 32-bit product (${x86#none: })" ;;
  esac
fi
build=$root/build/$preset
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target setup

prefix=$build/wineprefix
exe=$build/setup.exe

if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
  echo "starting $exe on $DISPLAY (Wine prefix $prefix)"
  exec tools/wine-run.sh --prefix "$prefix" "$exe"
fi

. tools/display.sh
ensure_display
echo "no display: showing the window on the virtual display $DISPLAY"
tools/wine-run.sh --prefix "$prefix" "$exe" &
setup_pid=$!

window=
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --name "TovaroOrnavo安装" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$setup_pid" 2>/dev/null || { echo "setup.exe ended before showing its window" >&2; exit 1; }
  sleep 0.2
done
[ -n "$window" ] || { echo "the setup window did not show up" >&2; kill "$setup_pid"; exit 1; }
sleep 1  # the first paint

eval "$(xdotool getwindowgeometry --shell "$window")"
shot=$build/setup-screenshot.png
/usr/bin/import -display "$DISPLAY" -window root -crop "$((WIDTH + 20))x$((HEIGHT + 20))+$((X - 10))+$((Y - 10))" +repage "$shot"
echo "the setup window (${WIDTH}x${HEIGHT} at $X,$Y) is in the screenshot $shot"

# Its close button (the frame's right-hand button), as a person would press it.
xdotool mousemove --sync $((X + 580)) $((Y + 27)) click 1
status=0
wait "$setup_pid" || status=$?
echo "setup.exe closed with exit code $status"
