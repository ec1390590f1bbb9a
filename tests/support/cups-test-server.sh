#!/usr/bin/env bash
# A private CUPS server for the printer tests, run as the caller in a
# directory of its own. It listens only on DIR/cups.sock, and its one queue,
# klovix-test (also the default destination), writes the bytes of each job
# unchanged to DIR/printout, which every job rewrites.
#
# Usage: cups-test-server.sh available       exit 0 if this machine can run it,
#                                             else print why not and exit 1
#        cups-test-server.sh prepare DIR     write the configuration into DIR
#        cups-test-server.sh run DIR         prepare, then become cupsd in the
#                                             foreground (stop it with SIGTERM)
# Clients reach the server with CUPS_SERVER=DIR/cups.sock.
set -euo pipefail

server_bin=/usr/lib/cups
cupsd=$(PATH="$PATH:/usr/sbin:/sbin" command -v cupsd || true)

available() {
  if [ -z "$cupsd" ] || [ ! -x "$cupsd" ]; then
    echo "cupsd is not installed (Debian package cups)"
    return 1
  fi
  # A raw queue with a file device gets no process at all to write the file,
  # so the queue has a driver whose only filter copies the text unchanged.
  if [ ! -x "$server_bin/filter/gziptoany" ]; then
    echo "the CUPS filter gziptoany is not installed (Debian package cups-core-drivers)"
    return 1
  fi
}

prepare() {
  local dir=$1
  mkdir -p "$dir"/{spool,tmp,cache,state,log,ppd}
  cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin $server_bin
DataDir /usr/share/cups
FileDevice Yes
CONF
  # No authentication anywhere, so a test can stop and reject the queue as
  # whichever user runs it; nothing but the socket can reach the server.
  cat >"$dir/cupsd.conf" <<CONF
LogLevel warn
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$dir/printers.conf" <<CONF
<DefaultPrinter klovix-test>
Info KLOVIX test queue
DeviceURI file://$dir/printout
State Idle
Accepting Yes
</DefaultPrinter>
CONF
  cat >"$dir/ppd/klovix-test.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KLOVIXT.PPD"
*Manufacturer: "KLOVIX"
*Product: "(Test Printer)"
*ModelName: "KLOVIX Test Printer"
*ShortNickName: "KLOVIX Test Printer"
*NickName: "KLOVIX Test Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "text/plain 0 gziptoany"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter: ""
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter: ""
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
PPD
}

case "${1:-}" in
  available)
    available
    ;;
  prepare)
    prepare "${2:?directory}"
    ;;
  run)
    dir=${2:?directory}
    available >&2
    # Run as root, cupsd starts its filters as lp, and they open the job's
    # files in the spool: where lp cannot reach the directory, every job
    # would fail unseen and each test would wait out its time.
    if [ "$(id -u)" -eq 0 ] &&
      ! setpriv --reuid=lp --regid=lp --clear-groups -- test -x "$(dirname "$dir")" 2>/dev/null; then
      echo "cupsd runs its filters as the user lp, who cannot enter $(dirname "$dir"):" \
        "no job could print" >&2
      exit 1
    fi
    prepare "$dir"
    exec "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf"
    ;;
  *)
    echo "usage: $0 available | prepare DIR | run DIR" >&2
    exit 2
    ;;
esac
