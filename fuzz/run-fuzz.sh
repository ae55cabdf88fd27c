#!/usr/bin/env bash
# Runs a fuzz target for a bounded time from a fresh copy of its seed corpus, so every run
# starts alike (seeded) and leaves nothing behind but a crash input, if any, in the build dir.
# usage: run-fuzz.sh FUZZER SEED_CORPUS DICT ARTIFACT_DIR SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 dict=$3 artifacts=$4 seconds=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
"$fuzzer" -seed=1 -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -dict="$dict" -artifact_prefix="$artifacts/" "$work" "$seeds"
