#!/usr/bin/env bash
# Runs every test of a build (all CTest labels) in parallel and ends with "N passed, N failed".
# The tests start what they need themselves (servers, databases, Xvfb) on free loopback ports.
set -uo pipefail
build=${1:-build/asan}
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
if [ -n "$summary" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  echo "$((total - failed)) passed, ${failed} failed"
else
  echo "0 passed, 0 failed (no test ran: see the output above)"
  status=1
fi
exit "$status"
