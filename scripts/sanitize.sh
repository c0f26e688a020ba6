#!/usr/bin/env bash
# Builds everything (library, app, tests, benchmarks, reader checks) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, runs the whole test suite under a virtual display, and
# lists every sanitizer report by where it happened. Extra arguments go to ctest (e.g. -R reader_input).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_ASAN_BUILD_DIR:-$root/build-asan}"
"$root/scripts/deps.sh"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVANE_SANITIZERS=address,undefined
fi
cmake --build "$build" --parallel "${ORVANE_BUILD_JOBS:-$(nproc)}"

supp="$root/scripts/sanitizers"
# Every report ends its process with an error, so it fails the test that made it and its text lands in
# that test's output.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ORVANE_READER_TIME_LIMIT="${ORVANE_READER_TIME_LIMIT:-60}"
export ORVANE_READER_MEMORY_LIMIT_MB="${ORVANE_READER_MEMORY_LIMIT_MB:-1536}"
exec "$root/scripts/sanitizers/run_suite.sh" "$build" sanitizer-run.log "${ORVANE_TEST_JOBS:-8}" "$@"
