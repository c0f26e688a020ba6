#!/usr/bin/env bash
# Builds the tests and the reader checks with ThreadSanitizer into build-tsan/ and runs the whole test
# suite there. Extra arguments go to ctest (for example -R AudioEngineTest to run fewer).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${ORVANE_BUILD_JOBS:-8}"
test_jobs="${ORVANE_TEST_JOBS:-$jobs}"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"

"$root/scripts/deps.sh"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_BENCH=OFF \
        -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
fi
for target in orvane_tests orvane_reader_check Orvane; do
    cmake --build "$build" --parallel "$jobs" --target "$target"
done

# A report fails the test that raised it; the ALSA and X libraries are not built with the sanitizer,
# and what is left suppressed is named, with its reason, in tsan.supp.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$root/scripts/sanitizers/tsan.supp ${TSAN_OPTIONS:-}"

exec "$root/scripts/sanitizers/run_suite.sh" "$build" tsan-run.log "$test_jobs" "$@"
