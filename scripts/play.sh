#!/usr/bin/env bash
# Starts the game against a local server. Says plainly what is not built yet instead of pretending.
set -uo pipefail
build=${1:-build/release}

echo "== brightlake-server"
"$build/brightlake-server" || echo "(the game server is not built yet; the game runs without it)"

echo "== brightlake"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$build/brightlake" "$@"
else
  "$build/brightlake" --headless --seconds 5
fi
