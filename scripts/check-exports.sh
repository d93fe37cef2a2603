#!/usr/bin/env bash
# The shared library exports the seven entry points, DllMain and the host interface, nothing else.
set -euo pipefail
lib=$1
syms=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v '^$' | sort)
bad=$(printf '%s\n' "$syms" | grep -vE '^(DrvFB(StartDoc|StartPage|WritePrinter|EndPage|EndDoc|Abort|UpdatePInfo)|DllMain|Tarn5[A-Za-z]+)$' || true)
if [ -n "$bad" ]; then echo "unexpected exports:"; echo "$bad"; exit 1; fi
for s in DrvFBStartDoc DrvFBStartPage DrvFBWritePrinter DrvFBEndPage DrvFBEndDoc DrvFBAbort DrvFBUpdatePInfo \
         Tarn5OpenPrinter Tarn5OpenPrinterFile Tarn5ClosePrinterHandle Tarn5SetSystemDirectory \
         Tarn5SetPromptHandler Tarn5SetPortDevice Tarn5SetWorkerThreads Tarn5LastFailure Tarn5PrinterLastFailure Tarn5FailureText; do
  grep -qx "$s" <<< "$syms" || { echo "missing export: $s"; exit 1; }
done
soname=$(objdump -p "$lib" | awk '/SONAME/{print $2}')
case "$soname" in libtarn5um.so.[0-9]*) ;; *) echo "bad soname: $soname"; exit 1;; esac
echo "exports ok ($soname)"
