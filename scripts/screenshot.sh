#!/usr/bin/env bash
# Starts the built application under a virtual display with fresh settings, waits until its window
# is up and the backend it starts has answered, and saves a PNG of the window.
#   scripts/screenshot.sh [output.png] [screen WIDTHxHEIGHT]
# ORVANE_SCREENSHOT_HOME, when set, names a folder copied into the fresh home first (to start the
# application on given settings or history files, damaged ones included).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/screenshot.png}")"
screen="${2:-1920x1080}"

app="$(find "$build" -type f -name Orvane -perm -u+x -path '*artefacts*' 2>/dev/null | head -n 1)"
if [ -z "$app" ]; then
    "$root/scripts/build.sh" Orvane
    app="$(find "$build" -type f -name Orvane -perm -u+x -path '*artefacts*' | head -n 1)"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
if [ -n "${ORVANE_SCREENSHOT_HOME:-}" ]; then
    cp -r "$ORVANE_SCREENSHOT_HOME/." "$work/home/"
fi

cat > "$work/inside.sh" <<'INNER'
#!/usr/bin/env bash
set -uo pipefail
app="$1"; out="$2"; work="$3"
# A private network namespace has its own loopback, which must be brought up.
ip link set lo up 2>/dev/null || true
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
export no_proxy="127.0.0.1,localhost" NO_PROXY="127.0.0.1,localhost"
"$app" > "$work/app.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 200); do
    window="$(xwininfo -root -tree 2>/dev/null | awk '/"Orvane"/ { print $1; exit }')"
    [ -n "$window" ] && break
    sleep 0.1
done

if [ -z "$window" ]; then
    echo "The Orvane window did not appear" >&2
    cat "$work/app.log" >&2
    kill -TERM "$pid" 2>/dev/null
    exit 1
fi

# The backend takes a moment to start and answer its first ping.
backendLog="$(dirname "$app")/python_backend.log"
for _ in $(seq 1 100); do
    grep -q "listening on udp" "$backendLog" 2>/dev/null && break
    sleep 0.1
done
sleep 2

# The first window of that name can be replaced while the application starts: take the one there now.
window="$(xwininfo -root -tree 2>/dev/null | awk '/"Orvane"/ { w = $1 } END { print w }')"
import -window "$window" "$out"
status=$?

kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
exit $status
INNER
chmod +x "$work/inside.sh"

# The application starts its backend on fixed ports; a private network namespace keeps it from
# meeting, and shutting down, a backend that someone else runs on this machine.
isolate=()
if unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
fi

"${isolate[@]}" xvfb-run -a -s "-screen 0 ${screen}x24" "$work/inside.sh" "$app" "$out" "$work"
echo "Saved $out"
