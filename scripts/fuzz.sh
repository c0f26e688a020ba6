#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz/, then runs each for a set time, starting from its seeds in fuzz/corpus/<target>/.
# Usage: scripts/fuzz.sh [SECONDS per target, default 60] [TARGET...] (targets: the fuzz_* names).
# A target stops at its first finding; with ORVANE_FUZZ_KEEP_GOING=1 it runs its full time in a child
# process that is restarted after each crash, time-out or memory blow-up, so later faults show too.
# New inputs go to build-fuzz/corpus/, crashes to build-fuzz/artifacts/<target>/; the repository's
# seeds are never changed. A crash input belongs in tests/integration/data/reproducers/ once mended.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(payload_json osc_datagram project_file settings_file midi_import soundfont audio_clip prompt_history agent_threads sfz_instrument update_manifest expansion_records sandbox_messages)
"$root/scripts/deps.sh"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVANE_BUILD_FUZZERS=ON -DORVANE_SANITIZERS=address,undefined \
        -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF
fi
for t in "${targets[@]}"; do
    cmake --build "$build" --parallel "${ORVANE_BUILD_JOBS:-$(nproc)}" --target "fuzz_$t"
done

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizers/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

failed=()
rm -f "$build"/replay-*.log
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    artifacts="$build/artifacts/$t"
    log="$build/fuzz-$t.log"
    mkdir -p "$corpus" "$artifacts"
    dict=()
    [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
    keep_going=()
    [ "${ORVANE_FUZZ_KEEP_GOING:-0}" = 1 ] && keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    before="$(ls "$artifacts")"
    echo "== fuzz_$t for ${seconds}s"
    # An input that takes 10 s, or a process above 2 GB, counts as a finding just like a crash.
    status=0
    (cd "$build" && "./fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -print_final_stats=1 "${dict[@]}" "${keep_going[@]}" \
        -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/$t") > "$log" 2>&1 || status=$?
    found="$(comm -13 <(echo "$before") <(ls "$artifacts"))"
    if [ "$status" -eq 0 ] && [ -z "$found" ]; then
        echo "   no finding"
    else
        echo "   FINDING: $(grep -m1 -E 'ERROR: |runtime error:|ALARM|out-of-memory|deadly signal' "$log" || echo 'see log')"
        # Each finding is replayed on its own, so its whole report is in a log of its own.
        for f in $found; do
            echo "   artifact: $artifacts/$f"
            (cd "$build" && "./fuzz_$t" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
                "$artifacts/$f") > "$build/replay-$t-$f.log" 2>&1 || true
        done
        failed+=("$t")
    fi
done

replays=("$build"/replay-*.log)
[ -e "${replays[0]}" ] && python3 "$root/scripts/sanitizers/summarize.py" "${replays[@]}" || true
if [ ${#failed[@]} -gt 0 ]; then
    echo "targets with findings: ${failed[*]} (logs: $build/fuzz-<target>.log)"
    exit 1
fi
