#!/bin/sh
# Runs a command on a virtual display of its own, under the window manager ORVANE_WINDOW_MANAGER
# names (none when unset), so that the pointer and keys a test sends through the display reach its
# windows only, and no window of a test beside it can take the focus.
set -eu
scripts="$(cd "$(dirname "$0")/../../scripts" && pwd)"
ORVANE_ON_OWN_DISPLAY=1 exec "$scripts/on-virtual-display.sh" "$scripts/with-window-manager.sh" "$@"
