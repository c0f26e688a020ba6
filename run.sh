#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Orvane.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh" Orvane
app="$(find "${ORVANE_BUILD_DIR:-$root/build}" -type f -name Orvane -perm -u+x -path '*artefacts*' | head -n 1)"
exec "$app" "$@"
