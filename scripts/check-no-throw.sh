#!/usr/bin/env bash
# The library throws nothing: it needs no function that raises an exception (a throw, the
# throwing operator new, the standard library's __throw_* helpers), so nothing can cross its
# C functions. Its allocations go through the heap seam, which answers null.
set -euo pipefail
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ] || [ $# -ne 1 ]; then
  echo "usage: check-no-throw.sh LIBRARY.so"
  exit $([ $# -eq 1 ] && echo 0 || echo 2)
fi
lib=$1
bad=$(nm -D --undefined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' |
  grep -E '^(__cxa_throw|__cxa_rethrow|__cxa_allocate_exception|_Znwm|_Znam|_ZSt[0-9]+__throw_.*)$' || true)
if [ -n "$bad" ]; then
  echo "the library can throw; it needs:"
  printf '%s\n' "$bad" | c++filt
  exit 1
fi
echo "nothing in $(basename "$lib") throws"
