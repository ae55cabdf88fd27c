#!/usr/bin/env bash
# bench/soak.sh: the soak runs' full hour of game time each (CI runs 5 minutes of them, label
# "soak"). Levels and endless runs on the real battle headless, played by the bot; then the whole
# game against the real server through the loopback relay (levels, endless runs, sign-in, the shop,
# the winners' pictures) with faults on a schedule: server restarts, lost and late replies, a full
# disk, game restarts. Fails when a step sticks, anything is lost (stage, gold, items, the
# server's ledger against its balances) or the resident size grows over the second half, and the
# sanitised build's leak checker reads the process at exit. The log (one line per step and per
# fault, in game time) goes to stdout and to <build>/soak.log.
#   bench/soak.sh [build dir, default build/asan] [minutes, default 60]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/asan}
minutes=${2:-60}
export BRIGHTLAKE_RESOURCES_DIR=${BRIGHTLAKE_RESOURCES_DIR:-$root/resources}
# A small quarantine: the sanitiser's default 256 MB of freed blocks fills over the hour and reads
# as growth (30 minutes with 8 MB: 283 -> 286 MB over the second half; with the default, +40-50 MB).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=16}
BRIGHTLAKE_SOAK_MINUTES=$minutes "$build/soak_tests" --gtest_filter='Soak.*:ServerSoak.*' 2>&1 | tee "$build/soak.log"
