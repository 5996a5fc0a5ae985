#!/usr/bin/env bash
# The test command: installs what is missing, builds both presets, runs every test of the
# 64-bit build under Wine on a virtual display, and ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset win64 >/dev/null
cmake --build --preset win64

. tools/display.sh
ensure_display

jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
ctest --preset win64 -j "$jobs" "$@"
