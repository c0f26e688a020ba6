#!/usr/bin/env bash
# Configures and builds into build/ (Release). Extra arguments name targets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
# Lets every checkout of the project share one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
# ORVANE_JOBS caps the compile jobs when several builds share the machine.
jobs="${ORVANE_JOBS:-$(nproc)}"
if [ $# -gt 0 ]; then
    for t in "$@"; do cmake --build "$build" --parallel "$jobs" --target "$t"; done
else
    cmake --build "$build" --parallel "$jobs"
fi
