#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under a virtual display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
# Loopback calls must never go through a proxy from the environment.
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY="$no_proxy"
export ORVANE_SOUNDFONT_PATH="${ORVANE_SOUNDFONT_PATH:-/usr/share/sounds/sf2/TimGM6mb.sf2}"
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" "$@"
