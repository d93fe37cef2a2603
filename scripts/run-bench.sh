#!/usr/bin/env bash
# Runs the benchmarks and prints a short table.
set -euo pipefail
bin=$1
"$bin" --benchmark_min_time=0.2 --benchmark_format=console "${@:2}"
