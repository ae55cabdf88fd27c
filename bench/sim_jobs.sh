#!/usr/bin/env bash
# bench/sim_jobs.sh: the speed-up of brightlake-sim's --jobs on this machine. The same levels
# (stages 1-30, 2 seeds each, the greedy bot at full speed) played with 1, 2, 4 and 8 jobs (as many as the machine has cores);
# prints one JSON object per run: {"jobs": N, "levels": L, "seconds": S, "levels_per_s": R, "speedup": X}.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sim=${1:-$root/build/release/brightlake-sim}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cores=$(nproc)
base=
for jobs in 1 2 4 8; do
  [ "$jobs" -le "$cores" ] || continue
  start=$(date +%s.%N)
  "$sim" --stages 1-30 --seeds 2 --bot greedy --fast --jobs "$jobs" --out "$out" >/dev/null
  end=$(date +%s.%N)
  secs=$(echo "$end - $start" | bc -l)
  [ -n "$base" ] || base=$secs
  printf '{"jobs": %d, "levels": 60, "seconds": %.2f, "levels_per_s": %.2f, "speedup": %.2f}\n' \
    "$jobs" "$secs" "$(echo "60 / $secs" | bc -l)" "$(echo "$base / $secs" | bc -l)"
done
