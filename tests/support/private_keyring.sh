#!/bin/sh
# Runs a command on a private session bus with an unlocked GNOME keyring of its own, kept in a
# temporary home, so that a test can use a Secret Service without ever reaching the user's own.
set -eu

if [ -z "${ORVANE_PRIVATE_BUS_STARTED:-}" ]; then
    export ORVANE_PRIVATE_BUS_STARTED=1
    exec dbus-run-session -- "$0" "$@"
fi

base="$(mktemp -d "${TMPDIR:-/tmp}/orvane-keyring-XXXXXX")"
trap 'rm -rf "$base"' EXIT
# The keyring's files and control socket live here, never beside a desktop's real ones.
export HOME="$base" XDG_DATA_HOME="$base/.local/share" XDG_RUNTIME_DIR="$base/runtime"
mkdir -p "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '%s' "orvane-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null

status=0
# Where the keyring lives, for a test that restarts its daemon (the tests give themselves a home of their own).
ORVANE_TEST_PRIVATE_BUS=1 ORVANE_TEST_KEYRING_HOME="$base" "$@" || status=$?
exit "$status"
