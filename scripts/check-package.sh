#!/usr/bin/env bash
# Makes the Debian package from a configured and built BUILD_DIR and checks
# it the way Debian does: lintian (every tag shown, an error or a warning
# fails); checks that it recommends the speech engine and libsodium; then runs
# desktop-file-validate and appstreamcli on the files the package installs
# (any complaint fails); then tries the desktop entry's launcher.
# Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/klovix-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

rm -f "$build"/klovix_*.deb
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "check-package: cpack failed" >&2
  exit 1
fi
debs=("$build"/klovix_*.deb)
deb=${debs[0]}
echo "check-package: $(basename "$deb")"

# lintian warns that it runs as root, which CI does.
status=0
lintian -EvIL +pedantic --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  status=$?
grep -v -e '^N: ' -e 'running with root privileges is not recommended' "$work/lintian.log" || true
if [ "$status" -ne 0 ]; then
  echo "check-package: lintian reports errors or warnings" >&2
  exit 1
fi

# Speech and the teacher's word's hashing are loaded at run time, out of
# dpkg-shlibdeps' sight: the package names the engine, its voices and
# libsodium itself, so that installing it brings them.
recommends=$(dpkg-deb -f "$deb" Recommends)
for pkg in libespeak-ng1 espeak-ng-data libsodium23; do
  if [[ ", $recommends," != *", $pkg"[,\ ]* ]]; then
    echo "check-package: the package does not recommend $pkg (Recommends: $recommends)" >&2
    exit 1
  fi
done

dpkg-deb -x "$deb" "$work/root"
failed=0
for entry in "$work"/root/usr/share/applications/*.desktop; do
  complaints=$(desktop-file-validate "$entry" 2>&1) || true
  if [ -n "$complaints" ]; then
    echo "$complaints" >&2
    failed=1
  fi
done
# The metainfo with the desktop entry and the icons it names.
appstreamcli validate-tree --no-net "$work/root" >&2 || failed=1
if [ "$failed" -ne 0 ]; then
  echo "check-package: the desktop entry or the metainfo does not validate" >&2
  exit 1
fi

# The desktop entry's launcher, from where the package puts it, with no
# display to open a window on: it makes the class directory, goes there and
# starts the packaged program, which says it has no window.
launcher=$(sed -n 's/^Exec=//p' "$work"/root/usr/share/applications/klovix.desktop)
mkdir -p "$work/home" "$work/runtime"
status=0
(cd / && env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY=:97 XDG_RUNTIME_DIR="$work/runtime" \
  KLOVIX_SOUND=none "$work/root$launcher" >"$work/launcher.log" 2>&1) || status=$?
if [ "$status" -ne 2 ] || [ ! -d "$work/home/class" ] ||
  ! grep -q '^klovix: cannot open a window' "$work/launcher.log"; then
  cat "$work/launcher.log" >&2
  echo "check-package: the launcher $launcher did not start the program in ~/class (status $status)" >&2
  exit 1
fi
echo "check-package: lintian, desktop-file-validate and appstreamcli find nothing; the launcher works"
