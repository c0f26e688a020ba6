#!/bin/sh
# A reader process that ends without its exit handlers (killed here, as a crashing fuzz target or a
# fork-mode child ends) leaves its home in /tmp; the next one to exit removes it, and its own.
# Usage: homes_removed_check.sh READER_CHECK SEED_FILE
set -u
check="$1"
seed="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A named pipe holds the first process in its read, with its home made, until it is killed.
mkfifo "$work/payload_held.json"
"$check" "$work/payload_held.json" >"$work/held.log" 2>&1 &
held=$!
for _ in $(seq 1 600); do
    ls -d /tmp/orvane-readers-"$held"-* >/dev/null 2>&1 && break
    sleep 0.05
done
if ! ls -d /tmp/orvane-readers-"$held"-* >/dev/null 2>&1; then
    echo "the held reader process made no home" >&2
    kill -9 "$held" 2>/dev/null
    exit 1
fi
kill -9 "$held"
wait "$held" 2>/dev/null
"$check" "$seed" >"$work/next.log" 2>&1 &
next=$!
wait "$next"
status=$?
if [ "$status" -ne 0 ]; then
    echo "the reader check failed on $seed:" >&2
    cat "$work/next.log" >&2
    exit 1
fi
left="$(ls -d /tmp/orvane-readers-"$held"-* /tmp/orvane-readers-"$next"-* 2>/dev/null)"
if [ -n "$left" ]; then
    echo "homes left behind: $left" >&2
    rm -rf $left
    exit 1
fi
echo "no home left behind"
