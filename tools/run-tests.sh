#!/usr/bin/env bash
# The test command: installs what is missing, builds the product and both test builds, and runs
# every test under Wine on a virtual display twice: on the 64-bit build, and on the 32-bit build
# (the product's architecture) wherever this machine can run 32-bit x86 programs, natively or
# emulated (tools/install-deps.sh finds out). Each run ends with ctest's summary; the last lines
# say what ran. Arguments go to both ctest runs. Exits non-zero when a run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
deps=$PWD/.deps
. tools/x86-32.sh
x86=$(x86_mode)

build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1"; }
build win32          # the product
build win64
case $x86 in native|emulated) build win32-test ;; esac

. tools/display.sh
ensure_display

jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
results=()
failed=0
run_args=("$@")
run() {  # run PRESET LABEL
  local preset=$1 label=$2
  echo
  echo "==== $label: ctest --preset $preset"
  if ctest --preset "$preset" -j "$jobs" ${run_args[@]+"${run_args[@]}"}; then
    results+=("$label: passed")
  else
    results+=("$label: FAILED")
    failed=1
  fi
}

run win64 "64-bit build"
case $x86 in
  native) run win32-test "32-bit build" ;;
  emulated) run win32-test "32-bit build (32-bit x86 emulated by qemu-user)" ;;
  *) results+=("32-bit build: NOT RUN, ${x86#none: }") ;;
esac

echo
for line in "${results[@]}"; do echo "$line"; done
exit $failed
