#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need. Idempotent: when every
# package is already there it only asks dpkg and returns within a second.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsqlite3-dev libfmt-dev libssl-dev libcurl4-openssl-dev libstb-dev libboost-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-wqy-microhei
  libbullet-dev libgles-dev libgl-dev libegl-dev libgl1-mesa-dri xvfb xauth
  libpq-dev postgresql python3 chromium
)
# --bench adds what only bench/load.sh needs (the HTTP load generator and the web server it compares
# against), so the test command never installs them.
if [ "${1:-}" = "--bench" ]; then
  packages+=(wrk nginx-light curl)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "install-deps: missing packages (${missing[*]}) and not root; run this script as root" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
