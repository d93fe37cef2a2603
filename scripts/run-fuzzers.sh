#!/usr/bin/env bash
# Runs every fuzzer in DIR for SECONDS, first over its regression inputs in fuzz/corpus/<name>;
# with JOBS above 1, each fuzzer runs in that many processes at once (libFuzzer's -fork).
set -euo pipefail
dir=$1; seconds=$2; jobs=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
fuzzers=("$dir"/*_fuzzer)
if [ ${#fuzzers[@]} -eq 0 ]; then echo "no fuzzers built"; exit 0; fi
fork=()
[ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
for f in "${fuzzers[@]}"; do
  name=$(basename "$f")
  seeds="$root/fuzz/corpus/${name%_fuzzer}"
  work=$(mktemp -d)
  args=("$work")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "fuzzing $name for ${seconds}s" >&2
  if ! ASAN_OPTIONS=detect_leaks=1 "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$work/" -print_final_stats=0 "${fork[@]}" "${args[@]}" >"$work/log" 2>&1; then
    tail -50 "$work/log"
    echo "fuzzer $name found a fault; inputs kept in $work" >&2
    exit 1
  fi
  grep -E '^#[0-9]+.*(DONE|exec/s)' "$work/log" | tail -1 | sed "s/^/$name: /" >&2 || true
  rm -rf "$work"
done
