#!/usr/bin/env bash
# bench/burst.sh: the server's resident size after bursts of connections. Starts a release build's
# brightlake-server, sends --bursts bursts of --connections TLS clients at once (bench/burst/burst.py),
# and prints its resident size idle, after each burst and --settle seconds after the last, as one
# JSON line: {"idle_mb": ..., "burst_mb": [...], "settled_mb": ..., "answered": [...]}.
# The server may stay at most 64 MB above idle once settled.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release
connections=2000
bursts=3
settle=10
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --connections) connections=$2; shift 2 ;;
        --bursts) bursts=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        *) echo "usage: bench/burst.sh [--build DIR] [--connections N] [--bursts N] [--settle SEC]" >&2; exit 2 ;;
    esac
done
cmake --build "$build" --target brightlake-server -j 4 >/dev/null
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
ulimit -n $((connections * 2 + 1024))
# Slow Python clients handshake slowly: give them time, and room under the global cap.
"$build/brightlake-server" --data-dir "$work/data" --port 0 --max-connections $((connections * 2)) \
    --handshake-timeout-sec 60 --read-timeout-sec 60 >"$work/out" 2>"$work/log" &
pid=$!
for _ in $(seq 100); do grep -q '^listening on ' "$work/out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127.0.0.1://p' "$work/out")
ca=$(sed -n 's/^ca file: //p' "$work/out")
rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
idle=$(rss_mb)
after=() answered=()
for _ in $(seq "$bursts"); do
    answered+=("$(python3 "$root/bench/burst/burst.py" "$port" "$ca" "$connections")")
    after+=("$(rss_mb)")
done
sleep "$settle"
settled=$(rss_mb)
join() { local IFS=,; echo "$*"; }
echo "{\"idle_mb\": $idle, \"burst_mb\": [$(join "${after[@]}")], \"settled_mb\": $settled, \"answered\": [$(join "${answered[@]}")]}"
