#!/usr/bin/env bash
# Runs the command on $DISPLAY under a window manager, as every desktop has one. With
# ORVANE_WINDOW_MANAGER unset (or "none") it runs the command as it is.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/wait-for-start.sh"
wm="${ORVANE_WINDOW_MANAGER:-none}"
if [ "$wm" = "none" ]; then
    exec "$@"
fi
if ! command -v "$wm" >/dev/null 2>&1; then
    echo "window manager '$wm' is not installed (scripts/deps.sh installs openbox)" >&2
    exit 1
fi
# The manager's own settings stay out of the user's home.
wmhome="$(mktemp -d)"
HOME="$wmhome" XDG_CONFIG_HOME="$wmhome/config" "$wm" --sm-disable >"$wmhome/wm.log" 2>&1 &
wmpid=$!
cleanup() { kill "$wmpid" 2>/dev/null; wait "$wmpid" 2>/dev/null; rm -rf "$wmhome"; }
trap cleanup EXIT
# The manager has taken the display once it names its check window on the root.
manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! wait_for_start "$wmpid" "$wmhome/wm.log" "window manager '$wm'" 200 manager_ready; then
    echo "window manager '$wm' did not take the display" >&2
    exit 1
fi
# Tests named in ORVANE_WM_KNOWN_FAULTS (gtest patterns joined by ':') are left out of a test binary's
# run under the manager; they still run without it.
args=("$@")
if [ -n "${ORVANE_WM_KNOWN_FAULTS:-}" ]; then
    for i in "${!args[@]}"; do
        case "${args[$i]}" in
            --gtest_filter=*-*) args[$i]="${args[$i]}:${ORVANE_WM_KNOWN_FAULTS}" ;;
            --gtest_filter=*) args[$i]="${args[$i]}-${ORVANE_WM_KNOWN_FAULTS}" ;;
        esac
    done
fi
"${args[@]}"
