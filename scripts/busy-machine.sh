#!/usr/bin/env bash
# Runs a command while three busy loops per core run beside it, as on a machine loaded with other
# builds, and stops them afterwards whatever way the command ends. Its exit status is the command's.
# Usage: scripts/busy-machine.sh COMMAND [ARG...]   (ORVANE_BUSY_PER_CORE changes the three)
set -uo pipefail
if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi
per_core="${ORVANE_BUSY_PER_CORE:-3}"
loops=$(( $(nproc) * per_core ))
pids=()
stop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    pids=()
}
command_pid=""
trap stop EXIT
# A signal stops the command too; the loops go with the EXIT trap.
trap '[ -n "$command_pid" ] && kill "$command_pid" 2>/dev/null; exit 143' TERM INT HUP
for _ in $(seq 1 "$loops"); do
    # A shell loop that never sleeps: one runnable process, like a compiler's.
    bash -c 'while :; do :; done' &
    pids+=($!)
done
echo "busy-machine: $loops busy loops beside: $*" >&2
# In the background, so that a signal reaches the traps while the command runs.
"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
stop
exit "$status"
