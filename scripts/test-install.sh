#!/usr/bin/env bash
# The installed driver under a private cupsd: the Debian package's files are unpacked into a
# temporary folder (nothing is installed on the machine), a cupsd with its own configuration
# there listens on a free loopback port, `lpadmin` makes a queue that prints into a file with
# the package's PPD, and `lp` prints a PDF made here; the file must then hold a printer stream
# that decodes cleanly with every page. cupsd is stopped and the folder removed at the end.
#
# usage: scripts/test-install.sh BUILD_DIR   (the folder where `make deb` left the .deb)
set -euo pipefail
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then sed -n '2,8p' "$0"; exit 0; fi
build=${1:?usage: test-install.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$(ls "$build"/*.deb | head -1)
tmp=$(mktemp -d /tmp/tarn5-cupsd.XXXXXX)
chmod 755 "$tmp"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$tmp/pkg"
# cupsd runs filters from its ServerBin: the system's, with the package's filter beside them.
mkdir -p "$tmp/serverbin/filter"
for d in /usr/lib/cups/*; do
  [ "$(basename "$d")" = filter ] || ln -s "$d" "$tmp/serverbin/$(basename "$d")"
done
for f in /usr/lib/cups/filter/*; do ln -s "$f" "$tmp/serverbin/filter/"; done
install -m 0755 "$tmp/pkg/usr/lib/cups/filter/rastertotarn5" "$tmp/serverbin/filter/"
export LD_LIBRARY_PATH="$tmp/pkg/usr/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$tmp/etc/ppd" "$tmp/spool/tmp" "$tmp/cache" "$tmp/state" "$tmp/log" "$tmp/out"
chmod 1777 "$tmp/out"
chown root:lp "$tmp/spool" "$tmp/spool/tmp" 2>/dev/null || true
chmod 0710 "$tmp/spool"; chmod 1770 "$tmp/spool/tmp"
cat > "$tmp/etc/cups-files.conf" <<CONF
ServerRoot $tmp/etc
RequestRoot $tmp/spool
TempDir $tmp/spool/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ServerBin $tmp/serverbin
DataDir /usr/share/cups
ErrorLog $tmp/log/error_log
AccessLog $tmp/log/access_log
PageLog $tmp/log/page_log
FileDevice Yes
User lp
Group lp
SystemGroup root
CONF
cat > "$tmp/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing No
LogLevel debug
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cupsd -t -c "$tmp/etc/cupsd.conf" -s "$tmp/etc/cups-files.conf" >/dev/null 2>&1
cupsd -f -c "$tmp/etc/cupsd.conf" -s "$tmp/etc/cups-files.conf" 2>"$tmp/log/cupsd.stderr" &
pid=$!
export CUPS_SERVER=127.0.0.1:$port
for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.2; done
lpstat -r

gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$tmp/report.pdf" \
  "$root/tests/cups/data/report.ps"
lpadmin -p tarn5 -E -v "file://$tmp/out/report.prn" -P "$tmp/pkg/usr/share/ppd/tarn5/tarn5.ppd" 2>/dev/null
lp -d tarn5 -o Resolution=300dpi "$tmp/report.pdf"
for _ in $(seq 300); do
  [ -z "$(lpstat -o tarn5 2>/dev/null)" ] && break
  sleep 0.2
done
if [ -n "$(lpstat -o tarn5 2>/dev/null)" ]; then
  echo "the job did not finish; cupsd's log:"; tail -30 "$tmp/log/error_log"; exit 1
fi
if [ ! -s "$tmp/out/report.prn" ]; then
  echo "no printer stream was written; cupsd's log:"; grep -E 'E \[|rastertotarn5' "$tmp/log/error_log" | tail -30; exit 1
fi
"$tmp/pkg/usr/bin/tarn5" decode "$tmp/out/report.prn" > "$tmp/decode.txt"
pages=$(grep -c '^  page ' "$tmp/decode.txt" || true)
echo "lp -d tarn5 report.pdf: $(stat -c %s "$tmp/out/report.prn") bytes, $pages pages, decoded cleanly"
[ "$pages" = 2 ]
