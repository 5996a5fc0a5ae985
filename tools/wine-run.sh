#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix on first use.
# Usage: wine-run.sh --prefix PREFIX program.exe [args...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --prefix ]; then prefix=$2; shift 2; else prefix=${WINEPREFIX:?}; fi
mkdir -p "$(dirname "$prefix")"
"$here/make-wineprefix.sh" "$prefix"  # returns at once when the prefix is ready
export WINEPREFIX=$prefix
. "$here/wine-env.sh"
exec wine "$@"
