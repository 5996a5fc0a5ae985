#!/usr/bin/env bash
# The test command: installs what is missing, builds the product and both test builds, and runs
# every test under Wine on a virtual display twice: on the 64-bit build, and on the 32-bit build
# (the product's architecture) wherever this machine can run 32-bit x86 programs, natively or
# emulated (tools/install-deps.sh finds out). The two runs go side by side, each into its log
# (build/<preset>/test-run.log), which is printed whole when both are done: each ends with
# ctest's summary, and the last lines say what ran. Arguments go to both ctest runs. Exits
# non-zero when a run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
deps=$PWD/.deps
. tools/x86-32.sh
x86=$(x86_mode)

# The Wine prefix every test prefix is copied from, booted while the builds run.
export SETUP_PREFIX_SOURCE=$PWD/build/wineprefix-source
mkdir -p build
bash tools/make-wineprefix.sh "$SETUP_PREFIX_SOURCE" > build/wineprefix-source.log 2>&1 &
prefix_maker=$!

build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1"; }
build win32          # the product
build win64
case $x86 in native|emulated) build win32-test ;; esac

if ! wait "$prefix_maker"; then
  cat build/wineprefix-source.log >&2
  echo "the tests' Wine prefix could not be made" >&2
  exit 1
fi

. tools/display.sh
ensure_display

jobs=$(nproc)
run_args=("$@")
runs=()     # preset, label, pid
start_run() {  # start_run PRESET LABEL
  local preset=$1 label=$2 log=build/$1/test-run.log
  echo "==== $label: ctest --preset $preset (log: $log)"
  ( echo "==== $label: ctest --preset $preset"
    ctest --preset "$preset" -j "$jobs" ${run_args[@]+"${run_args[@]}"} ) > "$log" 2>&1 &
  runs+=("$preset" "$label" $!)
}

results=()
start_run win64 "64-bit build"
case $x86 in
  native) start_run win32-test "32-bit build" ;;
  emulated) start_run win32-test "32-bit build (32-bit x86 emulated by qemu-user)" ;;
  *) results+=("32-bit build: NOT RUN, ${x86#none: }") ;;
esac

failed=0
outcomes=()
for ((i = 0; i < ${#runs[@]}; i += 3)); do
  if wait "${runs[i + 2]}"; then outcomes+=("${runs[i + 1]}: passed"); else outcomes+=("${runs[i + 1]}: FAILED"); failed=1; fi
done
for ((i = 0; i < ${#runs[@]}; i += 3)); do
  echo
  cat "build/${runs[i]}/test-run.log"
done

echo
for line in "${outcomes[@]}" ${results[@]+"${results[@]}"}; do echo "$line"; done
exit $failed
