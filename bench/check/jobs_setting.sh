#!/usr/bin/env bash
# scripts/bench builds with QVR_BENCH_JOBS jobs, with every processor without it: the script runs in a
# copy of its folder whose install-deps does nothing and whose cmake records its arguments.
set -euo pipefail
suite=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/bin"
cp "$suite/scripts/bench" "$work/scripts/bench"
printf '#!/bin/sh\nexit 0\n' >"$work/scripts/install-deps"
printf '#!/bin/sh\necho "$*" >>"%s/calls"\n' "$work" >"$work/bin/cmake"
chmod +x "$work/scripts/install-deps" "$work/bin/cmake"

PATH="$work/bin:$PATH" QVR_BENCH_JOBS=3 "$work/scripts/bench"
PATH="$work/bin:$PATH" env -u QVR_BENCH_JOBS "$work/scripts/bench"
want=$(printf '%s\n' "--preset release" "--build --preset release -j 3" "--preset release" \
  "--build --preset release -j $(nproc)")
if [ "$(cat "$work/calls")" != "$want" ]; then
  echo "cmake was called so:" >&2
  cat "$work/calls" >&2
  exit 1
fi
