#!/usr/bin/env bash
# Writes the fuzzers' seeds made from the examples into fuzz/corpus/ (named ex-*), with the
# seed maker of the fuzz build in BUILD (default build/fuzz). Run it after changing an example
# or a fuzzer's input format, and commit the seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
cmake --build "$build" --target make_fuzz_seeds
rm -f "$root"/fuzz/corpus/*/ex-*
"$build/make_fuzz_seeds" "$root"
