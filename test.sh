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
status=0
# A test that fails fails the run: nothing is run a second time. Each pass has a virtual display
# of its own, whose number its server picks, so a run beside another on this machine gets its own.
rm -f "$build/Testing/first-pass.log"
"$root/scripts/on-virtual-display.sh" ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
log="$build/Testing/Temporary/LastTest.log"
[ -f "$log" ] && cp "$log" "$build/Testing/first-pass.log"
# The window tests once more under a window manager, as on a user's desktop: focus, popups and
# floating windows behave differently with one. The tests with a display of their own start it there.

echo "Window tests under a window manager (openbox):"
ORVANE_WINDOW_MANAGER=openbox "$root/scripts/on-virtual-display.sh" "$root/scripts/with-window-manager.sh" \
    ctest --output-on-failure --parallel "$(nproc)" -L window "$@" || status=$?
# The failures once more at the very end, where a cut log still shows them.
if [ "$status" -ne 0 ]; then
    python3 "$root/scripts/failed-summary.py" "without a window manager" "$build/Testing/first-pass.log" || true
    python3 "$root/scripts/failed-summary.py" "under openbox" "$log" || true
fi
exit $status
