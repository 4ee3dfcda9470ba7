#!/usr/bin/env bash
# A benchmark program run briefly leaves the user's home as it was: it writes into the benchmarks'
# temporary home only.
set -euo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" QVR_BENCH_BRIEF=1 \
  "$program" --benchmark_min_time=0.01 >/dev/null
left=$(find "$home" -mindepth 1)
if [ -n "$left" ]; then
  echo "$(basename "$program") wrote into the home:" >&2
  echo "$left" >&2
  exit 1
fi
