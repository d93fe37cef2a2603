#!/usr/bin/env bash
# Prints every shipped example job and the test chart, and writes a preview of each page.
set -euo pipefail
tarn5=$1
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/out"
mkdir -p "$out"
sysdir="$out/system"
mkdir -p "$sysdir"
chmod 700 "$sysdir"
shopt -s nullglob
# The files the driver installs in its directory (message texts, instruction pages), where
# the module looks for them; an instruction page that is not there prints as a blank sheet.
driverdir="$sysdir/spool/drivers/w32x86/3"
mkdir -p "$driverdir"
for file in "$root"/driver/*; do cp "$file" "$driverdir/"; done
jobs=("$root"/examples/*.job)
if [ ${#jobs[@]} -eq 0 ]; then echo "no example jobs in examples/" >&2; exit 1; fi
for job in "${jobs[@]}"; do
  name=$(basename "$job" .job)
  # A booklet or manual-duplex job asks to turn the stack between its passes: the demo
  # answers OK, as the user would once the paper is in the manual feed.
  answer=()
  if grep -qE '^(BookletMode|ManualDuplexMode) = [1-9]' "$job"; then answer=(--answer ok); fi
  rm -f "$out/$name.2.prn"
  "$tarn5" run "$job" -o "$out/$name.prn" --system-dir "$sysdir" "${answer[@]}"
  mkdir -p "$out/$name"
  "$tarn5" decode "$out/$name.prn" --png "$out/$name" > "$out/$name.txt"
  echo "$name: printer stream $out/$name.prn, decoded $out/$name.txt, previews in $out/$name/"
  # A two-pass job's second spooler document: the other sides, from the manual feed.
  rm -rf "$out/$name.2" "$out/$name.2.txt"
  if [ -f "$out/$name.2.prn" ]; then
    mkdir -p "$out/$name.2"
    "$tarn5" decode "$out/$name.2.prn" --png "$out/$name.2" > "$out/$name.2.txt"
    echo "$name (second pass): printer stream $out/$name.2.prn, decoded $out/$name.2.txt, previews in $out/$name.2/"
  fi
done
# The test chart, printed as a front end would, in colour and in black only.
for kind in colour mono; do
  flags=()
  [ "$kind" = mono ] && flags=(--mono)
  "$tarn5" print "$root/examples/test_chart.png" -o "$out/test_chart_$kind.prn" --fit \
    "${flags[@]}" --preview "$out/test_chart_$kind" --quiet
  echo "test_chart ($kind): printer stream $out/test_chart_$kind.prn, preview in $out/test_chart_$kind/"
done
# How every screen's dots grow: a grey ramp through each screen.
screen_gen="$(dirname "$tarn5")/../gen/screen_gen"
if [ -x "$screen_gen" ]; then
  mkdir -p "$out/screens"
  "$screen_gen" --png-dir "$out/screens" > /dev/null
  echo "screens: dot growth of each screen in $out/screens/"
fi

# A PDF through the whole CUPS chain (pdftopdf, gstoraster, rastertotarn5), in colour and in
# greyscale, when cupsfilter and the built PPD are there.
bin=$(cd "$(dirname "$tarn5")" && pwd)
ppd="$bin/../ppd/tarn5.ppd"
if command -v cupsfilter >/dev/null && command -v gs >/dev/null && [ -f "$ppd" ] && [ -x "$bin/rastertotarn5" ]; then
  sed "s#\(cupsFilter2: \".* \)rastertotarn5\"#\1$bin/rastertotarn5\"#" "$ppd" > "$out/tarn5.ppd"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out/report.pdf" \
    "$root/tests/cups/data/report.ps"
  for model in RGB Gray; do
    name=report_$(echo $model | tr 'A-Z' 'a-z')
    cupsfilter -e -p "$out/tarn5.ppd" -m printer/tarn5 -o ColorModel=$model "$out/report.pdf" \
      > "$out/$name.prn" 2> "$out/$name.log"
    "$tarn5" decode "$out/$name.prn" --png "$out/$name" --scale 4 -q > /dev/null
    echo "report.pdf ($model, through cupsfilter): printer stream $out/$name.prn, previews in $out/$name/"
  done
else
  echo "cupsfilter, Ghostscript or the PPD is missing: the PDF demo is left out (make deps)"
fi
