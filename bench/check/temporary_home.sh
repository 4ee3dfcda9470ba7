#!/usr/bin/env bash
# A benchmark program run briefly leaves the user's home, runtime folder and the machine's folders (its
# hive among them) as they were: it writes into the benchmarks' temporary home only. The machine's
# folders are named by the variables the suite reads, so a benchmark that kept them writes here, never
# into the machine's own.
set -euo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/home" "$home/runtime" "$home/machine-config" "$home/machine-data" "$home/machine-runtime"
# What the check looks at is the folders: a sanitizer build's leak report at the end (an outside
# library's state left by a benchmark's peer thread) is not its business.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home/home" \
  XDG_RUNTIME_DIR="$home/runtime" QVR_MACHINE_CONFIG_DIR="$home/machine-config" \
  QVR_MACHINE_DATA_DIR="$home/machine-data" QVR_MACHINE_RUNTIME_DIR="$home/machine-runtime" QVR_BENCH_BRIEF=1 \
  "$program" --benchmark_min_time=0.01 >/dev/null
left=$(find "$home" -mindepth 2)
if [ -n "$left" ]; then
  echo "$(basename "$program") wrote into the home or the machine's folders:" >&2
  echo "$left" >&2
  exit 1
fi
