#!/usr/bin/env bash
# Installs the colour component of a build tree into a scratch DESTDIR and checks that the
# module and both profiles land where the driver and the parameter record look for them (the
# front ends' profile folder, and the color folder of the driver's system directory), and that
# the module exports its six entry points and nothing else.
# usage: check-colour-install.sh BUILD_DIR MODULE_DIR PROFILE_DIR SYSTEM_DIR
set -euo pipefail
if [ "${1:-}" = "--help" ] || [ $# -ne 4 ]; then
  echo "usage: $0 BUILD_DIR MODULE_DIR PROFILE_DIR SYSTEM_DIR" >&2
  [ "${1:-}" = "--help" ] && exit 0 || exit 2
fi
build=$1 moduleDir=$2 profileDir=$3 systemDir=$4
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --component colour >/dev/null
for f in "$moduleDir/libtarn5icm.so" "$profileDir/qvicc.icm" "$profileDir/sRGB Color Space Profile.icm" \
  "$systemDir/color/qvicc.icm" "$systemDir/color/sRGB Color Space Profile.icm"; do
  [ -s "$dest$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
exports=$(nm -D --defined-only "$dest$moduleDir/libtarn5icm.so" | awk '$2 ~ /^[TDB]$/ {print $3}' | sort | tr '\n' ' ')
want="QvIcmCheckColorsInGamut QvIcmCreateTransform QvIcmDeleteTransform QvIcmGetInfo QvIcmTranslateRGB QvIcmTranslateRGBs "
[ "$exports" = "$want" ] || { echo "the module exports: $exports" >&2; exit 1; }
echo "colour component installed: module and profiles in place"
