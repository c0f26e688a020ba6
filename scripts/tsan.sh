#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer into build-tsan/ and runs the engine, backend, instrument and
# catalogue tests there. Extra arguments go to ctest (for example -R AudioEngineTest to run fewer).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${ORVANE_BUILD_JOBS:-8}"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"

"$root/scripts/deps.sh"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_BENCH=OFF \
        -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
fi
cmake --build "$build" --parallel "$jobs" --target orvane_tests

# The suites of the engine, backend and instrument test folders, as a ctest name pattern.
suites="$(grep -rhoE '^(TEST|TEST_F|TEST_P|TYPED_TEST) *\( *[A-Za-z0-9_]+' \
    "$root/tests/engine" "$root/tests/backend" "$root/tests/instruments" "$root/tests/library" \
    | sed -E 's/.*\( *//' | sort -u | paste -sd '|')"

export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY="$no_proxy"
export ORVANE_SOUNDFONT_PATH="${ORVANE_SOUNDFONT_PATH:-/usr/share/sounds/sf2/TimGM6mb.sf2}"
# A report fails the test that raised it; the ALSA and X libraries are not built with the sanitizer.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "$jobs" -R "^(.*/)?($suites)\\." "$@"
