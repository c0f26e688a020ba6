#!/usr/bin/env bash
# Runs the whole test suite of a sanitizer build under a virtual display, keeps its log and lists the
# sanitizer reports in it. Usage: run_suite.sh BUILD_DIR LOG_NAME JOBS [ctest arguments...]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
log="$build/$2"
jobs="$3"
shift 3

export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY="$no_proxy"
export ORVANE_SOUNDFONT_PATH="${ORVANE_SOUNDFONT_PATH:-/usr/share/sounds/sf2/TimGM6mb.sf2}"

(cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
python3 "$here/summarize.py" "$log" || true
exit "$status"
