#!/usr/bin/env bash
# Runs the benchmarks built in the build directory given as $1 (default
# "build"); exits non-zero when a goal is missed.
set -euo pipefail
build=${1:-build}
status=0
for program in "$build"/bench_*; do
  [[ -x $program && -f $program ]] || continue
  echo "== $(basename "$program")"
  "$program" || status=1
done
exit $status
