# Sourced by the display scripts (sh and bash): waits for a server they started to be ready.
# wait_for_start PID LOG WHAT TRIES CHECK [ARG...] runs CHECK every 50 ms, up to TRIES times, and
# returns 0 once it succeeds; if PID ends first it prints "WHAT ended at start:" and LOG and returns 1;
# after the last try it returns CHECK's own status.
wait_for_start() {
    local pid="$1" log="$2" what="$3" tries="$4"
    shift 4
    for _ in $(seq 1 "$tries"); do
        if "$@"; then
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$what ended at start:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.05
    done
    "$@"
}
