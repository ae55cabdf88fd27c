#!/usr/bin/env bash
# Starts a local game server (SQLite, its own CA) and the game pointed at it; stops the server
# when the game ends. Without a display the game runs headless for a few seconds.
set -uo pipefail
build=${1:-build/release}
shift || true
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
server_dir="$data_home/brightlake-server"
mkdir -p "$server_dir"

log=$(mktemp)
"$build/brightlake-server" --data-dir "$server_dir" --port 0 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT

for _ in $(seq 1 100); do
  grep -q '^listening on ' "$log" && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
address=$(sed -n 's/^listening on //p' "$log" | head -n 1)
ca=$(sed -n 's/^ca file: //p' "$log" | head -n 1)
if [ -z "$address" ]; then
  echo "brightlake-server did not start:" >&2
  cat "$log" >&2
  exit 1
fi
echo "== brightlake-server on https://$address (SQLite in $server_dir, CA $ca)"
export BRIGHTLAKE_SERVER_BASE_URL="https://$address"
export BRIGHTLAKE_CA_FILE="$ca"

echo "== brightlake"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/brightlake" "$@"
else
  echo "(no display: running headless for five seconds; set DISPLAY to play in a window)"
  "$build/brightlake" --headless --seconds 5 "$@"
fi
