#!/usr/bin/env bash
# The whole CUPS chain without a printer or a daemon: PDFs made here from PostScript are run
# through cupsfilter (pdftopdf, gstoraster, rastertotarn5) with the built PPD, in colour, in
# greyscale and halftoned by the renderer; each printer stream must decode cleanly with as
# many pages as its PDF, and each page's ink must match Ghostscript's rendering of the PDF at
# the same resolution cell by cell (compare_ink.py).
#
# usage: cupsfilter_chain.sh BIN_DIR PPD SOURCE_DIR [WORK_DIR]
set -euo pipefail
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then sed -n '2,8p' "$0"; exit 0; fi
bin=$1 ppd=$2 src=$3
work=${4:-$(mktemp -d)}
mkdir -p "$work"
here="$src/tests/cups"
dpi=300

# The PPD names the filter by its installed name; the test runs the built one.
sed "s#\(cupsFilter2: \".* \)rastertotarn5\"#\1$bin/rastertotarn5\"#" "$ppd" > "$work/tarn5.ppd"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$work/report.pdf" "$here/data/report.ps"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r$dpi -sOutputFile="$work/ref-%d.ppm" "$work/report.pdf"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r$dpi -sOutputFile="$work/ref-%d.pgm" "$work/report.pdf"
pages=$(ls "$work"/ref-*.pgm | wc -l)

status=0
for model in RGB Gray CMYKHalftoned GrayHalftoned; do
  out="$work/$model"
  rm -rf "$out" && mkdir -p "$out"
  if ! cupsfilter -e -p "$work/tarn5.ppd" -m printer/tarn5 -o ColorModel=$model \
      -o Resolution=${dpi}dpi "$work/report.pdf" > "$out/job.prn" 2> "$out/log"; then
    echo "$model: cupsfilter failed"; grep -E '^(ERROR|INFO)' "$out/log" || true; status=1; continue
  fi
  printed=$(grep -c '^PAGE: ' "$out/log" || true)
  if [ "$printed" != "$pages" ]; then
    echo "$model: $printed PAGE: lines for $pages pages"; status=1
  fi
  # Every block must decode and lie on its page.
  if ! "$bin/tarn5" decode "$out/job.prn" --pbm "$out/pbm" > "$out/decode.txt" 2>&1; then
    echo "$model: the printer stream does not decode cleanly"; tail -5 "$out/decode.txt"; status=1; continue
  fi
  decoded=$(grep -c '^  page ' "$out/decode.txt" || true)
  if [ "$decoded" != "$pages" ]; then echo "$model: $decoded pages decoded, $pages wanted"; status=1; fi
  case $model in
    RGB|CMYKHalftoned) compare=(--colour) ;;
    *) compare=() ;;
  esac
  if ! python3 "$here/compare_ink.py" "${compare[@]}" "$out/pbm" "$work/ref" "$pages" $dpi > "$out/compare.txt"; then
    echo "$model: the ink does not match the reference"; cat "$out/compare.txt"; status=1
  else
    echo "$model: $pages pages, ink matches"
  fi
done

# The comparison itself must see a wrong page: page 2's ink against page 1's rendering.
mkdir -p "$work/swapped"
cp "$work/Gray/pbm/page-002-K.pbm" "$work/swapped/page-001-K.pbm"
if python3 "$here/compare_ink.py" "$work/swapped" "$work/ref" 1 $dpi > /dev/null; then
  echo "the ink comparison does not tell two pages apart"; status=1
fi
exit $status
