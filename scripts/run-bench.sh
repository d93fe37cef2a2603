#!/usr/bin/env bash
# Runs every benchmark program in DIR and prints a short table of each.
set -euo pipefail
dir=$1
shopt -s nullglob
for b in "$dir"/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 --benchmark_format=console "${@:2}"
done
