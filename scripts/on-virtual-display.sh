#!/bin/sh
# Runs a command on a virtual display of its own, of the size ORVANE_SCREEN gives (1920x1080x24 when
# unset). The server picks a free display number itself, so runs started side by side on one
# machine never race for the same one.
set -eu
. "$(dirname "$0")/wait-for-start.sh"
screen="${ORVANE_SCREEN:-1920x1080x24}"
base="$(mktemp -d "${TMPDIR:-/tmp}/orvane-display-XXXXXX")"
# The server writes the number it took here once it listens.
# -noreset: a client that comes and goes (the check below) must not reset the server under the next.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$base/number" 2>"$base/xvfb.log" &
server=$!
# A TERM that lands just before the server sleeps in its poll is seen only at its next event, which
# may never come: it is sent again until the server has ended (or is only left to be reaped), then KILL.
running() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
cleanup() {
    tries=0
    while running "$server" && [ "$tries" -lt 100 ]; do
        kill "$server" 2>/dev/null || true
        tries=$((tries + 1))
        running "$server" && sleep 0.05
    done
    kill -9 "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
# The number is whole once its line ends.
number_written() { [ -f "$base/number" ] && [ "$(wc -l <"$base/number")" -ge 1 ]; }
if ! wait_for_start "$server" "$base/xvfb.log" "the virtual display" 600 number_written; then
    echo "the virtual display did not start" >&2
    exit 1
fi
number="$(tr -dc '0-9' <"$base/number")"
export DISPLAY=":$number"
# The server takes clients once it answers one.
answers() { xprop -root >/dev/null 2>&1; }
wait_for_start "$server" "$base/xvfb.log" "the virtual display" 600 answers || true
status=0
"$@" || status=$?
exit "$status"
